// The index page in a folder that is full or write-protected, or where one
// precise step fails: the message is shown, the retries are bounded, and the
// previous page stays whole.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <string>
#include <vector>

#include "photoindex/child_process.h"
#include "photoindex/index_lines.h"
#include "photoindex/index_page.h"
#include "photoindex/index_test_support.h"
#include "support/read_only_folder.h"
#include "support/scripted_messages.h"
#include "support/small_tmpfs.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

using test::Exists;
using test::PictureInfo;
using test::ReadAll;
using test::WriteAll;
using testing::ScriptedMessages;

const std::string kPageHead =
    std::string("<HTML>\r\n<HEAD>\r\n<TITLE>Mine</TITLE>\r\n</HEAD>\r\n") + kBodyTagLine + "\r\n";
const std::string kSeparatorStart = "<P ALIGN=\"CENTER\"><HR></P><!-- Copy Date=";

// A page of about `size` bytes below its body tag.
std::string PageOf(std::size_t size) {
  std::string page = kPageHead;
  for (int i = 0; page.size() < size; ++i) page += "<P>my line " + std::to_string(i) + "</P>\r\n";
  return page + "</BODY>\r\n</HTML>\r\n";
}

std::string EntryOf(const std::string& picture) {
  return IndexEntryLine(picture, PictureInfo()) + "\r\n";
}

std::string In(const std::string& folder, const std::string& name) { return folder + "/" + name; }

void ExpectNoLeftovers(const std::string& folder) {
  EXPECT_FALSE(Exists(In(folder, kIndexOldName)));
  EXPECT_FALSE(Exists(In(folder, kIndexNewName)));
}

enum class Op { Entry, Separator };

// What one op shows: the failure message of its kind, and how many times at
// most (the entry tries a step again, the separator goes on).
struct OpCase {
  Op op;
  const char* name;
  std::size_t messages;

  void Run(const std::string& folder, ScriptedMessages& shown) const {
    if (op == Op::Entry) {
      AddIndexEntry(folder, "75NE07K.jpg", PictureInfo(), shown);
    } else {
      auto clock = test::ClockAt({1997, 3, 1, 14, 5, 9});
      AddIndexSeparator(folder, clock, shown);
    }
  }
  std::string Message(int failureNumber) const {
    return (op == Op::Entry ? "S-HTML ERR (" : "Separate ERR (") + std::to_string(failureNumber) +
           ")";
  }
  friend void PrintTo(const OpCase& c, std::ostream* os) { *os << c.name; }
};

const OpCase kOps[] = {{Op::Entry, "Entry", kIndexEntryAttempts}, {Op::Separator, "Separator", 1}};

void ExpectStopBoxes(const ScriptedMessages& shown, std::size_t count, const std::string& text) {
  ASSERT_EQ(shown.Shown().size(), count);
  for (const MessageRequest& m : shown.Shown()) {
    EXPECT_EQ(m.text, text);
    EXPECT_EQ(m.title, "TOVREX");
    EXPECT_EQ(m.icon, MessageIcon::Stop);
    EXPECT_EQ(m.buttons, MessageButtons::Ok);
  }
}

class FullOrProtected : public ::testing::TestWithParam<OpCase> {};

TEST_P(FullOrProtected, AWriteProtectedFolderKeepsThePage) {
  testing::ReadOnlyFolder folder;
  const std::string page = PageOf(3000);
  WriteAll(In(folder.Path(), kIndexPageName), page);
  if (!folder.Lock()) GTEST_SKIP() << folder.Reason();
  ScriptedMessages shown;
  GetParam().Run(folder.Path(), shown);
  ExpectStopBoxes(shown, GetParam().messages, GetParam().Message(70));
  EXPECT_EQ(ReadAll(In(folder.Path(), kIndexPageName)), page);
  ExpectNoLeftovers(folder.Path());
}

TEST_P(FullOrProtected, AFullDiskKeepsThePage) {
  testing::SmallTmpfs disk(64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  // The copy cannot fit beside the page.
  const std::string page = PageOf(40000);
  WriteAll(In(disk.Path(), kIndexPageName), page);
  ASSERT_EQ(ReadAll(In(disk.Path(), kIndexPageName)), page);
  ScriptedMessages shown;
  GetParam().Run(disk.Path(), shown);
  ExpectStopBoxes(shown, GetParam().messages, GetParam().Message(61));
  EXPECT_EQ(ReadAll(In(disk.Path(), kIndexPageName)), page);
  ExpectNoLeftovers(disk.Path());
}

TEST_P(FullOrProtected, AFullDiskCreatesNoHalfPage) {
  testing::SmallTmpfs disk(64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  WriteAll(In(disk.Path(), "filler"), std::string(64 * 1024, 'f'));
  ScriptedMessages shown;
  GetParam().Run(disk.Path(), shown);
  ExpectStopBoxes(shown, GetParam().messages, GetParam().Message(61));
  EXPECT_FALSE(Exists(In(disk.Path(), kIndexPageName)));
  ExpectNoLeftovers(disk.Path());
}

INSTANTIATE_TEST_SUITE_P(Ops, FullOrProtected, ::testing::ValuesIn(kOps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FullDisk, SpaceFreedBeforeOkLetsTheEntryIn) {
  testing::SmallTmpfs disk(64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  const std::string page = PageOf(20000);
  WriteAll(In(disk.Path(), kIndexPageName), page);
  WriteAll(In(disk.Path(), "filler"), std::string(32 * 1024, 'f'));
  ScriptedMessages shown;
  shown.OnShow([&](const MessageRequest&) { std::remove(In(disk.Path(), "filler").c_str()); });
  AddIndexEntry(disk.Path(), "75NE07K.jpg", PictureInfo(), shown);
  ExpectStopBoxes(shown, 1, "S-HTML ERR (61)");
  EXPECT_EQ(ReadAll(In(disk.Path(), kIndexPageName)),
            kPageHead + EntryOf("75NE07K.jpg") + page.substr(kPageHead.size()));
  ExpectNoLeftovers(disk.Path());
}

TEST(WriteProtected, AnInterruptedPageStaysWholeUntilTheFolderCanBeWritten) {
  testing::ReadOnlyFolder folder;
  const std::string page = PageOf(3000);
  WriteAll(In(folder.Path(), kIndexOldName), page);  // an update stopped halfway
  WriteAll(In(folder.Path(), kIndexNewName), "<HTML>\r\n<BO");
  if (!folder.Lock()) GTEST_SKIP() << folder.Reason();
  ScriptedMessages shown;
  AddIndexEntry(folder.Path(), "75NE07K.jpg", PictureInfo(), shown);
  ExpectStopBoxes(shown, kIndexEntryAttempts, "S-HTML ERR (70)");
  EXPECT_EQ(ReadAll(In(folder.Path(), kIndexOldName)), page);

  // The folder becomes writable again (the read-only mount goes away).
  ASSERT_EQ(::umount2(folder.Path().c_str(), MNT_DETACH), 0);
  ScriptedMessages later;
  AddIndexEntry(folder.Path(), "7620A3B.jpg", PictureInfo(), later);
  EXPECT_TRUE(later.Shown().empty());
  EXPECT_EQ(ReadAll(In(folder.Path(), kIndexPageName)),
            kPageHead + EntryOf("7620A3B.jpg") + page.substr(kPageHead.size()));
  ExpectNoLeftovers(folder.Path());
}

// One precise step fails, through strace's fault injection on the child
// process. The first fsync is the new page's, the second the folder's; the
// first rename moves the page aside, the second puts the new page in place.
struct StepCase {
  const char* name;
  const char* op;      // "e1" or "s"
  const char* inject;  // strace's -e inject= value
  std::vector<std::string> messages;
  bool added;            // the page holds the op afterwards
  bool oldLeft = false;  // DSCINDEX.old is left beside it
  friend void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }
};

class FailingStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(FailingStep, ShowsTheMessageAndNeverLosesThePage) {
  if (!test::StraceWorks()) GTEST_SKIP() << "strace cannot trace processes here (no ptrace)";
  const StepCase& c = GetParam();
  testing::TempFolder folder{"index"};
  const std::string page = PageOf(3000);
  WriteAll(folder / kIndexPageName, page);
  const std::string call = std::string(c.inject).substr(0, std::string(c.inject).find(':'));
  const test::ChildRun run = test::RunChild(
      {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e",
       std::string("inject=") + c.inject, TOVREX_INDEX_CHILD_PATH, folder.String(), c.op});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(test::OutputLines(run, "message "), c.messages);
  EXPECT_EQ(test::OutputLines(run, "done "), std::vector<std::string>{c.op});

  const std::string after = ReadAll(folder / kIndexPageName);
  const std::string below = page.substr(kPageHead.size());
  if (!c.added) {
    EXPECT_EQ(after, page);
  } else if (std::string(c.op) == "s") {
    ASSERT_GT(after.size(), page.size());
    const std::string inserted = after.substr(kPageHead.size(), after.size() - page.size());
    EXPECT_EQ(after, kPageHead + inserted + below);
    EXPECT_EQ(inserted.rfind("\r\n" + kSeparatorStart, 0), 0u) << inserted;
  } else {
    EXPECT_EQ(after, kPageHead + EntryOf("E000001.jpg") + below);
  }
  EXPECT_FALSE(Exists(folder / kIndexNewName));
  EXPECT_EQ(Exists(folder / kIndexOldName), c.oldLeft);

  // Whatever is left, the next update goes through.
  ScriptedMessages next;
  AddIndexEntry(folder.String(), "7620A3B.jpg", PictureInfo(), next);
  EXPECT_TRUE(next.Shown().empty());
  EXPECT_EQ(ReadAll(folder / kIndexPageName),
            kPageHead + EntryOf("7620A3B.jpg") + after.substr(kPageHead.size()));
  EXPECT_FALSE(Exists(folder / kIndexNewName));
  EXPECT_FALSE(Exists(folder / kIndexOldName));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FailingStep,
    ::testing::Values(
        // The new page cannot be flushed: it never becomes the page.
        StepCase{"EntryFlushFailsOnce", "e1", "fsync:error=EIO:when=1", {"S-HTML ERR (57)"}, true},
        StepCase{"EntryFlushAlwaysFails",
                 "e1",
                 "fsync:error=EIO",
                 {"S-HTML ERR (57)", "S-HTML ERR (57)", "S-HTML ERR (57)"},
                 false},
        StepCase{
            "SeparatorFlushFails", "s", "fsync:error=ENOSPC:when=1", {"Separate ERR (61)"}, false},
        // The new page cannot be put in place: the previous one comes back.
        StepCase{"EntryRenameInPlaceFailsOnce",
                 "e1",
                 "rename:error=EACCES:when=2",
                 {"S-HTML ERR (70)"},
                 true},
        StepCase{"EntryRenameInPlaceAlwaysFails",
                 "e1",
                 "rename:error=EIO:when=2..4",
                 {"S-HTML ERR (57)", "S-HTML ERR (57)", "S-HTML ERR (57)"},
                 false},
        StepCase{"SeparatorRenameInPlaceFails",
                 "s",
                 "rename:error=EACCES:when=2",
                 {"Separate ERR (70)"},
                 false},
        // The page cannot be moved aside: nothing changes.
        StepCase{"SeparatorMoveAsideFails",
                 "s",
                 "rename:error=EBUSY:when=1",
                 {"Separate ERR (71)"},
                 false},
        // The folder cannot be flushed: the new page stays, and so does the old.
        StepCase{
            "EntryFolderFlushFailsOnce", "e1", "fsync:error=EIO:when=2", {"S-HTML ERR (57)"}, true},
        StepCase{"SeparatorFolderFlushFails",
                 "s",
                 "fsync:error=EIO:when=2",
                 {"Separate ERR (57)"},
                 true,
                 true},
        // The previous page cannot be removed: a harmless leftover.
        StepCase{"EntryRemoveOldFailsOnce",
                 "e1",
                 "unlink:error=EBUSY:when=1",
                 {"S-HTML ERR (71)"},
                 true},
        StepCase{"SeparatorRemoveOldFails",
                 "s",
                 "unlink:error=EBUSY:when=1",
                 {"Separate ERR (71)"},
                 true,
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrex
