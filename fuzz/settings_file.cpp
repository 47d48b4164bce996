// ReadSettings on any content of TOVREX.INI, and the settings it keeps
// written back and read again; and on whatever someone may have put in its
// place: a link, a FIFO or a folder, and the leftover of a killed write.
//
// Input:
//   byte 0  bits 0-2: what is found under the name TOVREX.INI (scratch_folder.h
//           HazardOf): 0 the file itself, 1 a link to a file elsewhere holding
//           the bytes, 2 a link to nothing, 3 a FIFO, 4 a folder
//           bit 3: a temporary file of a killed write lies beside it
//   rest    the bytes of the settings file

#include "settings/settings_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/settings.h"
#include "fuzz_check.h"
#include "platform/file_safety.h"
#include "scratch_folder.h"
#include "settings/settings_store.h"

namespace {

namespace fz = tovrex::fuzzing;

// Longer than any settings file the reader keeps reading.
constexpr std::size_t kLongFile = 64 * 1024;
constexpr std::size_t kHeaderLength = 1;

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
  if (size < kHeaderLength) return 0;
  fz::ClearScratchFolder();
  const fz::Hazard hazard = fz::HazardOf(data[0]);
  const std::string_view text(reinterpret_cast<const char*>(data + kHeaderLength),
                              size - kHeaderLength);
  const std::string path = fz::ScratchFolder() + "/TOVREX.INI";
  if (hazard == fz::Hazard::None) {
    fz::WriteScratchFile("TOVREX.INI", text.data(), text.size());
  } else {
    fz::PlantHazard("TOVREX.INI", hazard, text);
  }
  const std::string leftover = tovrex::TemporaryNameOf("TOVREX.INI");
  if (data[0] & 8) fz::WriteScratchFile(leftover, text.data(), text.size());
  const tovrex::Settings defaults = Defaults();

  const tovrex::SettingsReadOutcome outcome = tovrex::ReadSettings(path, defaults);

  FUZZ_CHECK(fz::VictimsUntouched(), "nothing is written through a link");
  FUZZ_CHECK(!fz::IsRegularFile(fz::ScratchFolder() + "/" + leftover),
             "a killed write's leftover is removed");
  const bool readable = hazard == fz::Hazard::None || hazard == fz::Hazard::LinkToVictim;
  const std::optional<tovrex::Settings> parsed =
      readable ? tovrex::ParseSettingsFile(text) : std::nullopt;
  if (text.size() < kLongFile) {
    FUZZ_CHECK(outcome.defaultsUsed == !parsed, "the file is read as its text parses");
  }
  if (outcome.defaultsUsed) {
    FUZZ_CHECK(Same(outcome.settings, defaults), "an unreadable file gives the defaults");
    if (hazard == fz::Hazard::Folder) {
      FUZZ_CHECK(!outcome.written.ok, "the defaults cannot replace a folder");
      return 0;
    }
    FUZZ_CHECK(outcome.written.ok, "the defaults are written");
    FUZZ_CHECK(fz::IsRegularFile(path), "the defaults are a file of their own");
    FUZZ_CHECK(fz::ReadWholeFile(path) == tovrex::FormatSettingsFile(defaults),
               "the file now holds the defaults");
    return 0;
  }
  if (text.size() < kLongFile) {
    FUZZ_CHECK(Same(outcome.settings, *parsed), "the file's settings are kept");
  }

  // What is written at the next save must read back as the same settings.
  const std::string written = tovrex::FormatSettingsFile(outcome.settings);
  const std::optional<tovrex::Settings> again = tovrex::ParseSettingsFile(written);
  FUZZ_CHECK(again.has_value(), "a written settings file can be read");
  FUZZ_CHECK(Same(*again, outcome.settings), "a written settings file reads back the same");
  return 0;
}
