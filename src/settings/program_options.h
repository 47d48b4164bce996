#pragma once
// Choices of the program beyond the seven lines of TOVREX.INI, which keep
// their form: a file of their own beside it, "tovrex-options.ini", one
// "name=value" a line. A missing or unreadable file gives the defaults; a
// name the program does not know is kept as it was when the file is written.

#include <string>
#include <vector>

#include "platform/file_safety.h"

namespace tovrex {

inline constexpr const char* kProgramOptionsFileName = "tovrex-options.ini";

struct ProgramOptions {
  bool exif = false;     // JPEG files get an Exif segment (the shot time for photo programs)
  bool gallery = false;  // every copy run ends by building the folder's gallery
  // JPEG output keeps the camera file of every picture too, from the same read.
  bool cameraFileToo = false;
  // How pictures are named (a pattern of pictures/name_pattern.h, checked by
  // the window before it is used); "%t": the copy time, as always.
  std::string namePattern = "%t";
  std::vector<std::string> otherLines;  // lines of names the program does not know
};

// The options file beside the settings file `settingsFile`.
std::string ProgramOptionsPathBeside(const std::string& settingsFile);

ProgramOptions ReadProgramOptions(const std::string& path);
FileResult WriteProgramOptions(const std::string& path, const ProgramOptions& options);

}  // namespace tovrex
