// The copy session as its front ends see it: the events it reports and the
// commands it takes, against a scripted camera on a fake port.
#include "transfer/copy_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "session_fixture.h"
#include "support/cells.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;
using testing::MakeCameraFile;

// Runs a session against the fixture's scripted camera, with helpers that look at the last
// commands sent and at the files left in the output folder.
class CopySessionTest : public testing::SessionFixture {
 protected:
  // Puts pictures 1 to `pictures`, all of one size, on the camera before the session starts.
  // `adjust` runs last, so it can override anything in the setup, the page option included. The
  // caller still has to call Open.
  CopySession& Make(CopyMode mode, int pictures, std::int32_t size = 3000, bool html = false,
                    const std::function<void(SessionSetup&)>& adjust = {}) {
    for (int n = 1; n <= pictures; ++n) camera.AddPicture(n, MakeCameraFile(size));
    SessionSetup setup = SetupOf(mode);
    setup.htmlOutput = html;
    if (adjust) adjust(setup);
    return Start(setup);
  }
  std::vector<std::string> Last(std::size_t n) const {
    const auto& c = camera.Commands();
    // The min keeps the range inside the log when fewer than n commands were sent; stepping back
    // further would leave the vector.
    return {c.end() - static_cast<std::ptrdiff_t>(std::min(n, c.size())), c.end()};
  }
  // Counts the direct entries of the folder, subfolders included, without going into them.
  std::size_t Files() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }
};

TEST_F(CopySessionTest, FullCopyReportsEveryStepAndEndsTheSession) {
  CopySession& s = Make(CopyMode::Full, 2);
  s.Open();
  EXPECT_EQ(s.State(), SessionState::WaitingToRun);
  // For a full copy, Open reports nothing yet: the listing belongs to RunFullCopy, and its events
  // come first in the log below.
  EXPECT_TRUE(events.log.empty());
  s.RunFullCopy();
  // Both pictures would get the same file name, so the second is saved with "-1" added.
  const std::vector<std::string> expected{"listing",
                                          "found 1 #1",
                                          "found 2 #2",
                                          "listed 0",
                                          "run 1 2",
                                          "start 1",
                                          "saved 1 75NE07K.jpg",
                                          "start 2",
                                          "saved 2 75NE07K-1.jpg",
                                          "ended 0",
                                          "closed"};
  EXPECT_EQ(events.log, expected);
  ASSERT_EQ(events.summaries.size(), 1u);
  EXPECT_EQ(events.summaries[0].copied, 2);
  // Two pictures of 3000 bytes each.
  EXPECT_EQ(events.summaries[0].copiedBytes, 6000);
  EXPECT_EQ(events.summaries[0].picturesLeft, 0);
  EXPECT_EQ(Last(2), (std::vector<std::string>{"close", "disconnect"}));
  EXPECT_TRUE(s.Closed());
  EXPECT_FALSE(port.IsOpen());
}

// A picture's start is reported once its first request is on the line: the
// window fills the picture's fields while the camera answers.
TEST_F(CopySessionTest, APicturesStartIsReportedOnceItsQueryIsWritten) {
  CopySession& s = Make(CopyMode::Full, 2);
  s.Open();
  // The listing queries the pictures too, and those entries land in the same log. That is why only
  // the tail of the log, from "run 1 2" on, is compared.
  camera.OnCommand([&](const std::string& name, int) {
    if (name.rfind("query", 0) == 0) events.log.push_back("query");
  });
  s.RunFullCopy();
  const std::vector<std::string> expected{"run 1 2",
                                          "query",
                                          "start 1",
                                          "saved 1 75NE07K.jpg",
                                          "query",
                                          "start 2",
                                          "saved 2 75NE07K-1.jpg",
                                          "ended 0",
                                          "closed"};
  // The end of the log is reached by stepping back from end(), which is valid only if the log is
  // at least that long.
  ASSERT_GE(events.log.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(
                events.log.end() - static_cast<std::ptrdiff_t>(expected.size()), events.log.end()),
            expected);
}

// Kept in both formats, a picture takes the room of two files; one whose
// JPEG file the folder holds already needs only the room of its camera file.
TEST_F(CopySessionTest, BothFormatsCountTwiceAgainstTheFreeSpace) {
  // A disk of `bytes`, less what the folder holds.
  const auto withRoom = [](std::int64_t bytes) {
    // Both lambdas hold `bytes` by value, because the inner one is stored in the setup and called
    // after withRoom and the outer lambda have returned.
    return [bytes](SessionSetup& setup) {
      setup.cameraFileToo = true;
      setup.freeSpace = [bytes](const std::string& folder) {
        // The used bytes are added up anew at each call, so the room shrinks as the run saves its
        // files.
        std::int64_t used = 0;
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
          if (e.is_regular_file()) used += static_cast<std::int64_t>(e.file_size());
        }
        return std::optional<FreeSpace>(FreeSpace{bytes - used, 1});
      };
    };
  };
  // Three pictures of 3000 bytes: as JPEG files alone they would fit.
  CopySession& s = Make(CopyMode::Selective, 3, 3000, false, withRoom(9500));
  s.Open();
  ASSERT_TRUE(s.ChooseAll());
  EXPECT_EQ(s.CellAt(CellNumber(1)).state, CellState::Chosen);
  // In both formats a picture needs 2 x 3000 = 6000 bytes. The first leaves 3500 of the 9500, too
  // little for a second, so ChooseAll still succeeds but chooses one cell only.
  EXPECT_EQ(s.CellAt(CellNumber(2)).state, CellState::NoRoom);
  EXPECT_EQ(s.CellAt(CellNumber(3)).state, CellState::NoRoom);
  s.StartRun();
  ASSERT_EQ(events.summaries.size(), 1u);
  EXPECT_EQ(events.summaries[0].copied, 1);
  EXPECT_TRUE(fs::exists(folder / "75NE07K.jpg"));
  EXPECT_TRUE(fs::exists(folder / "75NE07K.pmp"));
  s.Cancel();
}

TEST_F(CopySessionTest, SelectiveRunCopiesTheChosenAndWaitsForTheNextChoice) {
  CopySession& s = Make(CopyMode::Selective, 3);
  s.Open();
  ASSERT_EQ(s.State(), SessionState::Choosing);
  EXPECT_TRUE(s.Choose(CellNumber(1)));
  EXPECT_TRUE(s.Choose(CellNumber(3)));
  EXPECT_EQ(s.TotalCopySize(), 6000);
  s.StartRun();
  ASSERT_EQ(events.plans.size(), 1u);
  // The plan names the chosen cells and leaves out cell 2, which is the one picture left
  // afterwards.
  EXPECT_EQ(events.plans[0].cells, testing::Cells({1, 3}));
  EXPECT_EQ(events.summaries.back().copied, 2);
  EXPECT_EQ(events.summaries.back().picturesLeft, 1);
  EXPECT_FALSE(events.summaries.back().sessionEnded);
  EXPECT_EQ(s.State(), SessionState::Choosing);
  // Leaving while idle ends the session with Disconnect alone.
  s.Cancel();
  EXPECT_EQ(Last(1), std::vector<std::string>{"disconnect"});
  EXPECT_EQ(events.log.back(), "closed");
}

TEST_F(CopySessionTest, LastPicturesCopiedEndTheSessionBeforeTheRunIsReported) {
  CopySession& s = Make(CopyMode::Selective, 1);
  s.Open();
  s.Choose(CellNumber(1));
  s.StartRun();
  // The summary already says that the session ended, although the log has "closed" only after
  // "ended 0". A front end can therefore tell from the run's report that no further choice will
  // follow.
  EXPECT_TRUE(events.summaries.back().sessionEnded);
  EXPECT_EQ(Last(2), (std::vector<std::string>{"close", "disconnect"}));
  const auto ended = std::find(events.log.begin(), events.log.end(), "ended 0");
  ASSERT_NE(ended, events.log.end());
  EXPECT_EQ(*(ended + 1), "closed");
}

TEST_F(CopySessionTest, FailedPictureEndsTheRunAndCountsThoseNotTried) {
  CopySession& s = Make(CopyMode::Selective, 4);
  camera.SetWrongLength(2, 3);
  s.Open();
  s.ChooseAll();
  s.StartRun();
  const RunSummary& r = events.summaries.back();
  EXPECT_EQ(r.result, ResultLength);
  // The counts add up to the four chosen pictures: the first copied, the second failed, the third
  // and fourth not tried.
  EXPECT_EQ(r.copied, 1);
  EXPECT_EQ(r.failed, 1);
  EXPECT_EQ(r.notTried, 2);
  EXPECT_NE(std::find(events.log.begin(), events.log.end(), "failed 2 5"), events.log.end());
  // The camera session goes on, with no file left open on it.
  EXPECT_EQ(Last(1), std::vector<std::string>{"close"});
  EXPECT_EQ(s.State(), SessionState::Choosing);
  // The failed picture must not be marked as copied.
  EXPECT_NE(s.CellAt(CellNumber(2)).copy, CellCopy::Copied);
}

TEST_F(CopySessionTest, ChoicesDuringARunAreIgnoredAndCancelStopsAtTheNextCommand) {
  // At 5000 bytes a picture is still incomplete when 2048 bytes have come in, which gives the
  // callback a moment in the middle of a transfer.
  CopySession& s = Make(CopyMode::Selective, 3, 5000);
  s.Open();
  s.Choose(CellNumber(1));
  s.Choose(CellNumber(2));
  bool tried = false;
  // The callback runs inside StartRun. It acts once, when the count for cell 1 is exactly 2048; if
  // that count were never reported, `tried` would stay false and the check after the run would
  // fail.
  events.onBytes = [&](int cell, std::int64_t received) {
    if (cell != 1 || received != 2048 || tried) return;
    tried = true;
    EXPECT_FALSE(s.Choose(CellNumber(3)));
    EXPECT_FALSE(s.ReleaseAll());
    s.Cancel();
  };
  s.StartRun();
  EXPECT_TRUE(tried);
  EXPECT_EQ(events.summaries.back().result, ResultCancelled);
  // Of the two chosen pictures the first was cut short, so only the second counts as not tried.
  EXPECT_EQ(events.summaries.back().notTried, 1);
  EXPECT_EQ(s.CellAt(CellNumber(3)).state, CellState::Released);
  // The part of the first picture that had already come in must not stay behind as a file.
  EXPECT_EQ(Files(), 0u);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"**E20**\r\nTerminated."});
}

TEST_F(CopySessionTest, PictureGoneFromTheCameraIsPassedOverAndStaysPending) {
  CopySession& s = Make(CopyMode::Full, 2);
  s.Open();
  // Listed, then gone before its copy.
  events.onBytes = [&](int cell, std::int64_t) {
    if (cell == 1) camera.SetMissing(2);
  };
  s.RunFullCopy();
  EXPECT_NE(std::find(events.log.begin(), events.log.end(), "skipped 2 not-on-camera"),
            events.log.end());
  const RunSummary& r = events.summaries.back();
  // A picture passed over is no failure: the run ends with ResultOk, and the picture is counted
  // both as not on the camera and as still left.
  EXPECT_EQ(r.result, ResultOk);
  EXPECT_EQ(r.notOnCamera, 1);
  EXPECT_EQ(r.picturesLeft, 1);
}

TEST_F(CopySessionTest, EntriesWithoutAFileAreReportedAndTheCellsStayConsecutive) {
  CopySession& s = Make(CopyMode::Full, 4);
  camera.SetMissing(2);
  s.Open();
  s.RunFullCopy();
  // In "found 2 #3" the first number is the cell and the second the camera's entry. Entry 2 has no
  // file and takes no cell, so entries 3 and 4 move up to cells 2 and 3.
  EXPECT_EQ(std::vector<std::string>(events.log.begin(), events.log.begin() + 6),
            (std::vector<std::string>{"listing", "found 1 #1", "missing #2", "found 2 #3",
                                      "found 3 #4", "listed 0"}));
  EXPECT_EQ(events.summaries.back().copied, 3);
  // The entry without a file does not count as a picture left.
  EXPECT_EQ(events.summaries.back().picturesLeft, 0);
}

TEST_F(CopySessionTest, FailedListingEndsTheSessionWithDisconnectAlone) {
  CopySession& s = Make(CopyMode::Selective, 2);
  camera.SetShortQueries(6);
  camera.AddPicture(3, MakeCameraFile(3000));
  // The pictures added after Make still count, because a selective session reads the listing in
  // Open. The camera holds eight by then, and the listing's result can be checked without any run.
  for (int n = 4; n <= 8; ++n) camera.AddPicture(n, MakeCameraFile(3000));
  s.Open();
  EXPECT_EQ(s.ListingResult(), ResultTooManyShortReplies);
  EXPECT_TRUE(s.Closed());
  EXPECT_EQ(Last(1), std::vector<std::string>{"disconnect"});
  EXPECT_EQ(events.log.back(), "closed");
}

TEST_F(CopySessionTest, RunIntoAFolderThatIsGoneStopsBeforeItsFirstPicture) {
  CopySession& s = Make(CopyMode::Selective, 2);
  s.Open();
  ASSERT_TRUE(s.ChooseAll());
  // The folder is changed after the choice and before the run, so the run must check it when it
  // starts and not rely on what held at Open.
  settings.OutputFolder = (folder / "gone").string();
  // Marks the end of the commands sent so far, so that only those of the failed run are compared.
  const std::size_t mark = camera.Commands().size();
  s.StartRun();
  EXPECT_EQ(s.LastRunResult(), 76);
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"Path Does Not Exist\r\n" + settings.OutputFolder +
                                     ": No such file or directory"});
  // Not a picture attempted; the failed run closes the camera's file.
  EXPECT_EQ(camera.CommandsFrom(mark), std::vector<std::string>{"close"});
  EXPECT_EQ(s.State(), SessionState::Choosing);
}

// A folder chosen while a run goes on, as the folder window's OK does it
// (the shared settings) or as a front end's command does (ChangeFolder).
struct FolderChange {
  const char* name;
  bool command;  // ChangeFolder; otherwise the settings are written
};
// GoogleTest finds this overload through the type's namespace and prints the case's name in place
// of the raw bytes of the struct.
void PrintTo(const FolderChange& c, std::ostream* out) { *out << c.name; }

// Runs each test below once for each way of changing the folder; both must give the same result.
class RunFolder : public CopySessionTest, public ::testing::WithParamInterface<FolderChange> {
 protected:
  void ChooseFolder(CopySession& s, const std::string& other) {
    if (GetParam().command) {
      s.ChangeFolder(other);
    } else {
      settings.OutputFolder = other;
    }
  }
  std::vector<std::string> Names(const fs::path& where) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(where)) names.push_back(e.path().filename());
    // A directory iterator promises no order, so the names are sorted.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Counts the lines that hold an image tag, so several tags on one line would count once. A page
  // that cannot be opened gives no lines and therefore 0.
  static int Entries(const fs::path& page) {
    std::ifstream in(page, std::ios::binary);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.find("<IMG SRC=") != std::string::npos) ++n;
    }
    return n;
  }
};

TEST_P(RunFolder, SelectiveRunKeepsItsFolderTheChoiceIsTheNextRunsFolder) {
  const fs::path other = folder / "other";
  fs::create_directories(other);
  // Five pictures with four chosen leave one over, which keeps the session open for the second
  // run.
  CopySession& s = Make(CopyMode::Selective, 5, 3000, true);
  s.Open();
  for (const int k : {1, 2, 3, 4}) ASSERT_TRUE(s.Choose(CellNumber(k)));
  // The user confirms another folder while the second picture comes in.
  std::string shownDuringRun;
  // The text stored at the first call also serves as the flag that stops later calls from changing
  // the folder again. It is read right after the change and must still name the old folder.
  events.onBytes = [&](int cell, std::int64_t) {
    if (cell != 2 || !shownDuringRun.empty()) return;
    ChooseFolder(s, other.string());
    shownDuringRun = s.OutputFolder();
  };
  s.StartRun();
  EXPECT_EQ(shownDuringRun, folder.string());
  // Every picture, page and entry of the run is in the folder it started with.
  EXPECT_EQ(events.summaries.back().copied, 4);
  EXPECT_EQ(Entries(folder / "DSCINDEX.htm"), 4);
  EXPECT_TRUE(Names(other).empty());
  // No TOVREX.LCK may be left in the folder once the run is over.
  EXPECT_FALSE(fs::exists(folder / "TOVREX.LCK"));
  // After the run the choice holds: the next run goes there.
  EXPECT_EQ(s.OutputFolder(), other.string());
  ASSERT_TRUE(s.Choose(CellNumber(5)));
  s.StartRun();
  // The second run starts a page of its own in the new folder with its single picture, and the
  // first page keeps its four entries.
  EXPECT_EQ(Entries(other / "DSCINDEX.htm"), 1);
  EXPECT_EQ(Entries(folder / "DSCINDEX.htm"), 4);
}

TEST_P(RunFolder, FullCopyKeepsTheFolderItStartedWithFromItsListingOn) {
  const fs::path other = folder / "other";
  fs::create_directories(other);
  CopySession& s = Make(CopyMode::Full, 3, 3000, true);
  s.Open();
  // During the listing already.
  bool chosen = false;
  // The pump hook is called while the session waits, so it can act before any picture's bytes
  // arrive. It passes over calls made before the state is Running and changes the folder once.
  pump.OnPump([&](int) {
    if (chosen || s.State() != SessionState::Running) return;
    chosen = true;
    ChooseFolder(s, other.string());
  });
  s.RunFullCopy();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(events.summaries.back().copied, 3);
  EXPECT_EQ(Entries(folder / "DSCINDEX.htm"), 3);
  EXPECT_TRUE(Names(other).empty());
  // The new choice is kept in the shared settings in both variants, even though this run did not
  // use it.
  EXPECT_EQ(settings.OutputFolder, other.string());
}

INSTANTIATE_TEST_SUITE_P(Choices, RunFolder,
                         ::testing::Values(FolderChange{"FolderWindowOk", false},
                                           FolderChange{"ChangeFolder", true}),
                         [](const ::testing::TestParamInfo<FolderChange>& info) {
                           // The name becomes part of the test's name, so it must be unique and
                           // hold only letters, digits and underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tovrex
