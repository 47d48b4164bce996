/*
 * Reads and writes the options file. Reading starts from the defaults and overwrites what the
 * lines name; lines it does not recognise are collected in otherLines. Writing puts the four known
 * options first and those lines after them, so they survive a round trip, though perhaps in
 * another place.
 */
#include "settings/program_options.h"

#include "common/paths.h"

namespace tovrex {
namespace {

constexpr const char* kExif = "exif";
constexpr const char* kGallery = "gallery";
constexpr const char* kCameraFile = "camerafile";
constexpr const char* kFileNames = "filenames";
// An options file is a few lines; anything longer is not ours.
constexpr std::size_t kLargestFile = 64 * 1024;

// On false, text may already hold part of the file, so the caller must not use it.
bool ReadSmallFile(const std::string& path, std::string& text) {
  FileReader reader;
  if (!reader.Open(path)) return false;
  char buffer[4096];
  for (;;) {
    std::size_t got = 0;
    if (!reader.Read(buffer, sizeof buffer, got)) return false;
    if (got == 0) return true;
    text.append(buffer, got);
    // Tested after each block: a file of exactly 65536 bytes still passes.
    if (text.size() > kLargestFile) return false;
  }
}

}  // namespace

std::string ProgramOptionsPathBeside(const std::string& settingsFile) {
  return JoinPath(FolderOf(settingsFile), kProgramOptionsFileName);
}

ProgramOptions ReadProgramOptions(const std::string& path) {
  ProgramOptions options;
  std::string text;
  if (!ReadSmallFile(path, text)) return options;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // For a last line without a line feed this is one past the size, which ends the loop.
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::size_t equals = line.find('=');
    // Without '=' the count is npos, so the whole line is the name and the value is empty: a bare
    // "exif" switches the option off.
    const std::string name = line.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
    // The comparison is exact, so "TRUE" or "1 " means off.
    const bool on = value == "1" || value == "true" || value == "yes";
    if (name == kExif) {
      options.exif = on;
    } else if (name == kGallery) {
      options.gallery = on;
    } else if (name == kCameraFile) {
      options.cameraFileToo = on;
    } else if (name == kFileNames && !value.empty()) {
      options.namePattern = value;
    } else {
      options.otherLines.push_back(line);
    }
  }
  return options;
}

FileResult WriteProgramOptions(const std::string& path, const ProgramOptions& options) {
  // Known options are written even at their defaults.
  std::string text = std::string(kExif) + "=" + (options.exif ? "1" : "0") + "\r\n" + kGallery +
                     "=" + (options.gallery ? "1" : "0") + "\r\n" + kCameraFile + "=" +
                     (options.cameraFileToo ? "1" : "0") + "\r\n" + kFileNames + "=" +
                     options.namePattern + "\r\n";
  for (const std::string& line : options.otherLines) text += line + "\r\n";
  return WriteFileReplacing(path, text);
}

}  // namespace tovrex
