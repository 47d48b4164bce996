// ReadSettings on any content of TOVREX.INI, and the settings it keeps
// written back and read again.
//
// Input: the bytes of the settings file.

#include "settings/settings_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/settings.h"
#include "fuzz_check.h"
#include "scratch_folder.h"
#include "settings/settings_store.h"

namespace {

// Longer than any settings file the reader keeps reading.
constexpr std::size_t kLongFile = 64 * 1024;

bool Same(const tovrex::Settings& a, const tovrex::Settings& b) {
  return a.PortNumber == b.PortNumber && a.SpeedIndex == b.SpeedIndex &&
         a.UiLanguage == b.UiLanguage && a.HtmlOption == b.HtmlOption &&
         a.JpegOutput == b.JpegOutput && a.OutputFolder == b.OutputFolder &&
         a.WindowLeft == b.WindowLeft && a.WindowTop == b.WindowTop;
}

tovrex::Settings Defaults() {
  tovrex::Settings s;
  s.OutputFolder = "/home/user/Pictures/";
  s.WindowLeft = 1200;
  s.WindowTop = 900;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tovrex::fuzzing::ClearScratchFolder();
  const std::string path = tovrex::fuzzing::WriteScratchFile("TOVREX.INI", data, size);
  const tovrex::Settings defaults = Defaults();

  const tovrex::SettingsReadOutcome outcome = tovrex::ReadSettings(path, defaults);

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<tovrex::Settings> parsed = tovrex::ParseSettingsFile(text);
  if (size < kLongFile) {
    FUZZ_CHECK(outcome.defaultsUsed == !parsed, "the file is read as its text parses");
  }
  if (outcome.defaultsUsed) {
    FUZZ_CHECK(Same(outcome.settings, defaults), "an unreadable file gives the defaults");
    FUZZ_CHECK(outcome.written.ok, "the defaults are written");
    FUZZ_CHECK(tovrex::fuzzing::ReadWholeFile(path) == tovrex::FormatSettingsFile(defaults),
               "the file now holds the defaults");
    return 0;
  }
  if (size < kLongFile) FUZZ_CHECK(Same(outcome.settings, *parsed), "the file's settings are kept");

  // What is written at the next save must read back as the same settings.
  const std::string written = tovrex::FormatSettingsFile(outcome.settings);
  const std::optional<tovrex::Settings> again = tovrex::ParseSettingsFile(written);
  FUZZ_CHECK(again.has_value(), "a written settings file can be read");
  FUZZ_CHECK(Same(*again, outcome.settings), "a written settings file reads back the same");
  return 0;
}
