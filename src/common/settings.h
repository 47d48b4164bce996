#pragma once
// The user's choices, kept for the whole run and stored in TOVREX.INI.

#include <cstdint>
#include <string>

namespace tovrex {

// The form the pictures are written in.
enum class PictureFormat : std::uint8_t {
  Jpeg,    // ".jpg": a JFIF header with the picture's comment in place of its record (optJPEG)
  Camera,  // ".pmp": the camera file byte for byte (optSONY)
};

struct Settings {
  std::int16_t PortNumber = 1;                     // 1 to 5: "COM 1" to "COM 5"
  std::int16_t SpeedIndex = 2;                     // 0 = 9600, 1 = 19200, 2 = 38400 bit/s
  std::int16_t UiLanguage = 1;                     // 0 = Japanese, any other value English
  std::int16_t HtmlOption = 1;                     // 1 = chkHTML ticked
  PictureFormat JpegOutput = PictureFormat::Jpeg;  // TOVREX.INI: 1 JPEG, any other camera files
  std::string OutputFolder;                        // folder that receives the pictures
  float WindowLeft = 780;                          // main window position, twips
  float WindowTop = 6675;
};

}  // namespace tovrex
