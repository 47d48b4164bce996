#pragma once
// The user's choices, kept for the whole run and stored in TOVREX.INI.

#include <cstdint>
#include <string>

namespace tovrex {

struct Settings {
  std::int16_t PortNumber = 1;  // 1 to 5: "COM 1" to "COM 5"
  std::int16_t SpeedIndex = 2;  // 0 = 9600, 1 = 19200, 2 = 38400 bit/s
  std::int16_t UiLanguage = 1;  // 0 = Japanese, any other value English
  std::int16_t HtmlOption = 1;  // 1 = chkHTML ticked
  std::int16_t JpegOutput = 1;  // 1 = JPEG files, 0 = camera files
  std::string OutputFolder;     // folder that receives the pictures
  float WindowLeft = 780;       // main window position, twips
  float WindowTop = 6675;
};

}  // namespace tovrex
