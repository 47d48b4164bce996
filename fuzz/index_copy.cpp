// The copy of any index page found in the output folder, against a plain
// model of where the new lines go: right after the line break of the first
// line whose first five characters are "<BODY" in any case (lines end with
// CR LF, LF or CR), or after an added CR LF when that line is the last one and
// has no break; nowhere when there is no such line. Every byte of the old page
// is kept. Either CopyPageInserting alone, read in pieces of any size, or the
// whole update of the folder's page by AddIndexEntry or AddIndexSeparator.
//
// Input:
//   byte 0  the size of the copy's reads, 1 to 256 bytes (CopyPageInserting)
//   byte 1  bit 0: a run's separator (an empty line and the separator line)
//           instead of a picture's entry
//           bit 1: the whole update of the folder's page
//           bit 2: (whole update) the page is found as DSCINDEX.old only, as
//           an update interrupted while writing the new page leaves it
//           bit 3: (whole update) an unfinished DSCINDEX.new is there as well
//   rest    the old page

#include "photoindex/index_copy.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/message_box.h"
#include "fuzz_check.h"
#include "photoindex/index_lines.h"
#include "photoindex/index_page.h"
#include "platform/clock.h"
#include "platform/file_safety.h"
#include "scratch_folder.h"
#include "support/manual_clock.h"

namespace {

constexpr std::size_t kHeaderLength = 2;
constexpr const char* kFileName = "75NE07K.jpg";
constexpr tovrex::LocalDateTime kRunEnd{1997, 3, 1, 14, 5, 9};
constexpr const char* kInfoText =
    "97/05/23(14:07:41) STD ABCDEFGHIJKLMNOPQRSEDIT:97/05/24(09:00:00)NORMAL   1/60   "
    "Flash-OFF 007";

bool IsBodyLine(std::string_view line) {
  static constexpr std::string_view kTag = "<BODY";
  if (line.size() < kTag.size()) return false;
  for (std::size_t i = 0; i < kTag.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(line[i])) != kTag[i]) return false;
  }
  return true;
}

// The page the copy must write, or nothing when no line is a body line.
std::optional<std::string> ExpectedPage(std::string_view old, std::string_view inserted) {
  std::size_t start = 0;
  while (start < old.size()) {
    const std::size_t end = old.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      if (!IsBodyLine(old.substr(start))) return std::nullopt;
      return std::string(old) + "\r\n" + std::string(inserted);
    }
    const std::size_t next =
        old[end] == '\r' && end + 1 < old.size() && old[end + 1] == '\n' ? end + 2 : end + 1;
    if (IsBodyLine(old.substr(start, end - start))) {
      return std::string(old.substr(0, next)) + std::string(inserted) +
             std::string(old.substr(next));
    }
    start = next;
  }
  return std::nullopt;
}

void CheckCopy(std::string_view old, const std::string& inserted, std::size_t bufferSize) {
  const std::string oldPath =
      tovrex::fuzzing::WriteScratchFile(tovrex::kIndexOldName, old.data(), old.size());
  const std::string newPath = tovrex::fuzzing::ScratchFolder() + "/" + tovrex::kIndexNewName;

  tovrex::FileReader from;
  tovrex::FileWriter to;
  FUZZ_CHECK(from.Open(oldPath).ok, "the old page opens");
  FUZZ_CHECK(to.Create(newPath, tovrex::CreateMode::Replace).ok, "the new page is created");
  const tovrex::IndexCopyResult result = tovrex::CopyPageInserting(from, to, inserted, bufferSize);
  FUZZ_CHECK(result.file.ok, "the copy reads and writes without failure");
  FUZZ_CHECK(to.Close().ok && from.Close().ok, "both pages close");

  const std::string copied = tovrex::fuzzing::ReadWholeFile(newPath);
  const std::optional<std::string> expected = ExpectedPage(old, inserted);
  FUZZ_CHECK(result.inserted == expected.has_value(), "the lines go in where there is a body line");
  FUZZ_CHECK(copied == expected.value_or(std::string(old)), "the page is copied as it should be");
}

class CountingMessages final : public tovrex::MessageSink {
 public:
  tovrex::MessageAnswer Show(const tovrex::MessageRequest&) override {
    ++shown;
    return tovrex::MessageAnswer::Ok;
  }
  int shown = 0;
};

void CheckUpdate(std::string_view old, const std::string& inserted, bool separator,
                 bool interrupted, bool unfinishedNew) {
  const std::string& folder = tovrex::fuzzing::ScratchFolder();
  tovrex::fuzzing::WriteScratchFile(interrupted ? tovrex::kIndexOldName : tovrex::kIndexPageName,
                                    old.data(), old.size());
  if (unfinishedNew) tovrex::fuzzing::WriteScratchFile(tovrex::kIndexNewName, "<HTML>\r\n<BO", 11);

  CountingMessages messages;
  if (separator) {
    tovrex::testing::ManualClock clock;
    clock.SetDateTime(kRunEnd);
    tovrex::AddIndexSeparator(folder, clock, messages);
  } else {
    tovrex::AddIndexEntry(folder, kFileName, kInfoText, messages);
  }

  FUZZ_CHECK(messages.shown == 0, "an update of a sound folder shows nothing");
  const std::string page = tovrex::fuzzing::ReadWholeFile(folder + "/" + tovrex::kIndexPageName);
  FUZZ_CHECK(page == ExpectedPage(old, inserted).value_or(std::string(old)),
             "the page keeps every byte and gains the new lines below its body line");
  FUZZ_CHECK(!std::filesystem::exists(folder + "/" + tovrex::kIndexOldName),
             "no DSCINDEX.old is left");
  FUZZ_CHECK(!std::filesystem::exists(folder + "/" + tovrex::kIndexNewName),
             "no DSCINDEX.new is left");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderLength) return 0;
  const std::size_t bufferSize = std::size_t{data[0]} + 1;
  const bool separator = (data[1] & 1) != 0;
  const bool wholeUpdate = (data[1] & 2) != 0;
  const std::string_view old(reinterpret_cast<const char*>(data + kHeaderLength),
                             size - kHeaderLength);
  const std::string inserted = separator ? "\r\n" + tovrex::IndexSeparatorLine(kRunEnd) + "\r\n"
                                         : tovrex::IndexEntryLine(kFileName, kInfoText) + "\r\n";

  tovrex::fuzzing::ClearScratchFolder();
  if (wholeUpdate) {
    CheckUpdate(old, inserted, separator, (data[1] & 4) != 0, (data[1] & 8) != 0);
  } else {
    CheckCopy(old, inserted, bufferSize);
  }
  return 0;
}
