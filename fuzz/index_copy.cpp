// The copy of any index page found in the output folder, against a plain
// model of where the new lines go: right after the line break of the first
// line whose first five characters are "<BODY" in any case (lines end with
// CR LF, LF or CR), or after an added CR LF when that line is the last one and
// has no break; nowhere when there is no such line. Every byte of the old page
// is kept. Either CopyPageInserting alone, read in pieces of any size, or the
// whole update of the folder's page by AddIndexEntry or AddIndexSeparator.
//
// Input:
//   byte 0  the size of the copy's reads, 1 to 256 bytes (CopyPageInserting);
//           for the whole update: bits 0-2 something planted (scratch_folder.h
//           HazardOf), bits 3-4 under which name: DSCINDEX.htm, DSCINDEX.old,
//           DSCINDEX.new, none (a link under the page's own name leads to
//           the page, which then lies outside the folder and is refused)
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
  FUZZ_CHECK(to.CreateNew(newPath).ok, "the new page is created");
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

// What is planted under one of the page's three names, and where.
struct Planted {
  tovrex::fuzzing::Hazard hazard = tovrex::fuzzing::Hazard::None;
  const char* name = nullptr;
};

enum class Expect {
  FromOld,    // the update of the old page, as without anything planted
  NewPage,    // a new page: what was planted under the page's name is no page
  Fails,      // the update fails with its message and keeps the page
  Refused,    // the page is a link out of the folder: it is not read
  Unchecked,  // the page itself was replaced by a link: only the victim counts
};

// Where a link is followed, where something planted is replaced by a rename,
// and where it makes a step fail.
Expect ExpectationOf(const Planted& p, bool interrupted) {
  using tovrex::fuzzing::Hazard;
  const std::string at = p.name ? p.name : "";
  if (p.hazard == Hazard::None) return Expect::FromOld;
  if (at == tovrex::kIndexNewName || (at == tovrex::kIndexOldName && !interrupted)) {
    return p.hazard == Hazard::Folder ? Expect::Fails : Expect::FromOld;
  }
  const bool isThePage = at == (interrupted ? tovrex::kIndexOldName : tovrex::kIndexPageName);
  if (isThePage) {
    // A victim lies outside the folder: its content never enters the index.
    if (p.hazard == Hazard::LinkToVictim) return Expect::Refused;
    return p.hazard == Hazard::LinkToNothing ? Expect::NewPage : Expect::Fails;
  }
  // DSCINDEX.htm planted beside an interrupted update's DSCINDEX.old.
  if (p.hazard == Hazard::LinkToNothing) return Expect::FromOld;
  return p.hazard == Hazard::LinkToVictim ? Expect::Unchecked : Expect::Fails;
}

void CheckUpdate(std::string_view old, const std::string& inserted, bool separator,
                 bool interrupted, bool unfinishedNew, const Planted& planted) {
  namespace fz = tovrex::fuzzing;
  namespace fs = std::filesystem;
  using fz::Hazard;
  const std::string& folder = fz::ScratchFolder();
  const std::string pageName = interrupted ? tovrex::kIndexOldName : tovrex::kIndexPageName;
  const bool plantedAsPage = planted.hazard != Hazard::None && planted.name == pageName;
  if (plantedAsPage) {
    // A link there leads to the page.
    fz::PlantHazard(pageName, planted.hazard, old);
  } else {
    fz::WriteScratchFile(pageName, old.data(), old.size());
    if (planted.hazard != Hazard::None) fz::PlantHazard(planted.name, planted.hazard);
  }
  if (unfinishedNew && !fs::exists(fs::symlink_status(folder + "/" + tovrex::kIndexNewName))) {
    fz::WriteScratchFile(tovrex::kIndexNewName, "<HTML>\r\n<BO", 11);
  }
  tovrex::FileIdentity before;
  (void)tovrex::IdentityOf(folder + "/" + pageName, before);

  CountingMessages messages;
  tovrex::IndexOutcome outcome;
  if (separator) {
    tovrex::testing::ManualClock clock;
    clock.SetDateTime(kRunEnd);
    outcome = tovrex::AddIndexSeparator(folder, clock, messages);
  } else {
    outcome = tovrex::AddIndexEntry(folder, kFileName, tovrex::ParseInfoText(kInfoText), messages);
  }
  FUZZ_CHECK(fz::VictimsUntouched(), "nothing is written through a link");

  const std::string page = folder + "/" + tovrex::kIndexPageName;
  const std::string aside = folder + "/" + tovrex::kIndexOldName;
  switch (ExpectationOf(planted, interrupted)) {
    case Expect::Unchecked:
      return;
    case Expect::Refused:
      FUZZ_CHECK(outcome == tovrex::IndexOutcome::Refused,
                 "a page that leads out of the folder is refused");
      FUZZ_CHECK(!fs::exists(fs::symlink_status(folder + "/" + tovrex::kIndexNewName)),
                 "a refused page leaves no DSCINDEX.new");
      return;
    case Expect::Fails:
      FUZZ_CHECK(outcome == tovrex::IndexOutcome::Failed, "an update that cannot be done fails");
      FUZZ_CHECK(messages.shown > 0, "a failed update shows its message");
      if (!plantedAsPage) {
        FUZZ_CHECK((fz::IsRegularFile(page) && fz::ReadWholeFile(page) == old) ||
                       (fz::IsRegularFile(aside) && fz::ReadWholeFile(aside) == old),
                   "a failed update keeps the page");
      }
      return;
    case Expect::FromOld:
    case Expect::NewPage:
      break;
  }
  const std::optional<std::string> expected =
      ExpectationOf(planted, interrupted) == Expect::NewPage
          ? std::optional<std::string>(tovrex::NewIndexPage(
                inserted.substr(separator ? 2 : 0, inserted.size() - (separator ? 4 : 2))))
          : ExpectedPage(old, inserted);

  FUZZ_CHECK(messages.shown == 0, "an update of a sound folder shows nothing");
  FUZZ_CHECK(outcome == (expected ? tovrex::IndexOutcome::Added : tovrex::IndexOutcome::NoBodyLine),
             "the outcome says whether the lines were placed");
  FUZZ_CHECK(fz::ReadWholeFile(page) == expected.value_or(std::string(old)),
             "the page keeps every byte and gains the new lines below its body line");
  if (expected) {
    FUZZ_CHECK(fz::IsRegularFile(page), "the new page is a file of its own");
  } else {
    tovrex::FileIdentity after;
    FUZZ_CHECK(tovrex::IdentityOf(page, after).ok && after.SameFile(before),
               "a page without a body line is left as the very same file");
  }
  FUZZ_CHECK(!fs::exists(fs::symlink_status(aside)), "no DSCINDEX.old is left");
  FUZZ_CHECK(!fs::exists(fs::symlink_status(folder + "/" + tovrex::kIndexNewName)),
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
  const std::string inserted =
      separator ? "\r\n" + tovrex::IndexSeparatorLine(kRunEnd) + "\r\n"
                : tovrex::IndexEntryLine(kFileName, tovrex::ParseInfoText(kInfoText)) + "\r\n";

  tovrex::fuzzing::ClearScratchFolder();
  if (wholeUpdate) {
    static const char* const kNames[] = {tovrex::kIndexPageName, tovrex::kIndexOldName,
                                         tovrex::kIndexNewName, nullptr};
    Planted planted;
    planted.name = kNames[(data[0] >> 3) & 3];
    if (planted.name) planted.hazard = tovrex::fuzzing::HazardOf(data[0]);
    CheckUpdate(old, inserted, separator, (data[1] & 4) != 0, (data[1] & 8) != 0, planted);
  } else {
    CheckCopy(old, inserted, bufferSize);
  }
  return 0;
}
