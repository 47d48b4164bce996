// The load step, the full-copy and selective runs, cancel and the ends of the
// camera session.
#include <fstream>

#include "platform/folder_lock.h"
#include "transfer_adapter_fixture.h"

namespace tovrex {
namespace {

using testing::TransferFixture;

const std::string kClose = "close";
const std::string kDisconnect = "disconnect";

std::string Query(int n) {
  char path[64];
  std::snprintf(path, sizeof path, "query /PIC_CAM/PIC00000/PSN%05d.PMP", n);
  return path;
}

class CopyRunTest : public TransferFixture {
 protected:
  // The last `n` commands the camera received.
  std::vector<std::string> Last(std::size_t n) const {
    const auto& c = camera.Commands();
    return std::vector<std::string>(c.end() - static_cast<std::ptrdiff_t>(std::min(n, c.size())),
                                    c.end());
  }
};

TEST_F(CopyRunTest, FullCopyListsOnTheTimerCopiesInOrderAndCloses) {
  AddPictures({3000, 4000, 5000});
  TransferWindowAdapter& m = Make(0);
  m.Load();
  EXPECT_TRUE(view.timerEnabled);
  EXPECT_TRUE(camera.Commands().empty());  // nothing before the tick
  EXPECT_FALSE(m.TransferBusy());
  m.Activated();
  m.TimerTick();
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(m.CellAt(CellNumber(k)).copy, CellCopy::Copied) << k;
  // Copied in cell order: each picture's transfer query follows the listing's.
  const auto& c = camera.Commands();
  std::vector<std::string> queries;
  for (const auto& s : c) {
    if (s.rfind("query", 0) == 0) queries.push_back(s);
  }
  EXPECT_EQ(queries,
            (std::vector<std::string>{Query(1), Query(2), Query(3), Query(1), Query(2), Query(3)}));
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].text, "Finished!");
  EXPECT_EQ(messages.Shown()[0].icon, MessageIcon::Information);
  EXPECT_EQ(messages.Shown()[0].title, "TOVREX");
  EXPECT_EQ(Last(4), (std::vector<std::string>{"read 1024", kClose, kClose, kDisconnect}));
  EXPECT_FALSE(port.IsOpen());
  EXPECT_TRUE(m.Closed());
  EXPECT_EQ(view.closes, 1);
  EXPECT_TRUE(view.mainShown);
  EXPECT_EQ(Files(), (std::vector<std::string>{"75NE07K-1.jpg", "75NE07K-2.jpg", "75NE07K.jpg"}));
  // A second tick does nothing.
  const std::size_t sent = camera.Commands().size();
  m.TimerTick();
  EXPECT_EQ(camera.Commands().size(), sent);
}

// Between a reply and the next request of a run the window's events wait for
// the request to be written; a box still shows the window up to date.
TEST_F(CopyRunTest, TheWindowWaitsForTheNextRequestAndIsUpToDateUnderABox) {
  AddPictures({3000, 4000});
  TransferWindowAdapter& m = Make(0);
  m.Load();
  int pumpsWhileTheCameraWaits = 0;
  view.onPump = [&](int) {
    if (m.TransferBusy() && link.RequestDue()) ++pumpsWhileTheCameraWaits;
  };
  std::vector<CellColour> underTheBox;
  messages.OnShow([&](const MessageRequest&) {
    for (int k = 1; k <= 2; ++k) underTheBox.push_back(view.looks[k].colour);
  });
  m.TimerTick();
  EXPECT_EQ(pumpsWhileTheCameraWaits, 0);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Finished!"});
  EXPECT_EQ(underTheBox, (std::vector<CellColour>{CellColour::Grey, CellColour::Grey}));
}

TEST_F(CopyRunTest, FullCopyOfAnEmptyCameraStillSaysFinished) {
  TransferWindowAdapter& m = Make(0);
  m.Load();
  m.TimerTick();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Finished!"});
  EXPECT_FALSE(view.Visible(Control::lblP, 1));
  EXPECT_TRUE(m.Closed());
  EXPECT_EQ(Last(3), (std::vector<std::string>{kClose, kClose, kDisconnect}));
}

TEST_F(CopyRunTest, FullCopyStopsAtTheThirdPictureThatTimesOut) {
  AddPictures({3000, 3000, 3000, 3000, 3000});
  int queries = 0;
  camera.OnCommand([&](const std::string& name, int frame) {
    // Queries 1 to 5 list, 6 and 7 copy; the eighth (third copy) goes unanswered.
    if (name.rfind("query", 0) == 0 && ++queries == 8) {
      camera.SetSilentFrom(frame);
      camera.OnCommand([&](const std::string&, int f) { camera.SetSilentFrom(f + 1); });
    }
  });
  TransferWindowAdapter& m = Make(0);
  m.Load();
  m.TimerTick();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"**E20**\r\nTime out."});
  EXPECT_EQ(m.LastRunResult(), ResultTimeout);
  EXPECT_EQ(m.CellAt(CellNumber(2)).copy, CellCopy::Copied);
  EXPECT_NE(m.CellAt(CellNumber(3)).copy, CellCopy::Copied);
  EXPECT_EQ(CountIn(camera.Commands(), Query(4)), 1);  // listed, never copied
  EXPECT_TRUE(m.Closed());
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(Files().size(), 2u);
}

TEST_F(CopyRunTest, FullCopyWithAMissingPictureClosesWithoutFinished) {
  AddPictures({3000, 3000});
  int queries = 0;
  camera.OnCommand([&](const std::string& name, int) {
    if (name.rfind("query", 0) == 0 && ++queries == 2) camera.SetMissing(1);
  });
  TransferWindowAdapter& m = Make(0);
  m.Load();
  m.TimerTick();
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_NE(m.CellAt(CellNumber(1)).copy, CellCopy::Copied);
  EXPECT_EQ(m.CellAt(CellNumber(2)).copy, CellCopy::Copied);
  EXPECT_TRUE(m.Closed());
  EXPECT_EQ(Last(4), (std::vector<std::string>{"read 1024", kClose, kClose, kDisconnect}));
}

TEST_F(CopyRunTest, FullCopyListingFailureEndsWithCloseAndDisconnect) {
  Bytes bad = testing::MakeCameraFile(3000);
  bad[0] = 0x00;
  camera.AddPicture(1, bad);
  TransferWindowAdapter& m = Make(0);
  m.Load();
  m.TimerTick();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"**E20**\r\nUnknown header."});
  EXPECT_EQ(m.ListingResult(), ResultHeader);
  EXPECT_EQ(Last(3), (std::vector<std::string>{"read 160", kClose, kDisconnect}));
  EXPECT_TRUE(m.Closed());
}

TEST_F(CopyRunTest, CancelBeforeTheTimerTickDisconnectsAndCloses) {
  AddPictures({3000});
  TransferWindowAdapter& m = Make(0);
  m.Load();
  m.CancelClicked();
  EXPECT_EQ(camera.Commands(), std::vector<std::string>{kDisconnect});
  EXPECT_FALSE(port.IsOpen());
  EXPECT_TRUE(m.Closed());
  EXPECT_FALSE(view.timerEnabled);
  EXPECT_TRUE(view.mainShown);
  m.TimerTick();
  EXPECT_EQ(camera.Commands().size(), 1u);
}

TEST_F(CopyRunTest, CancelWhileTheFinishedMessageIsUpOnlyRequestsACancel) {
  AddPictures({3000});
  TransferWindowAdapter& m = Make(0);
  m.Load();
  messages.OnShow([&](const MessageRequest&) { m.CancelClicked(); });
  m.TimerTick();
  // The run's own end: close and disconnect, once; the window closed once.
  EXPECT_EQ(Last(4), (std::vector<std::string>{"read 1024", kClose, kClose, kDisconnect}));
  EXPECT_EQ(view.closes, 1);
  EXPECT_EQ(port.CloseCalls(), 1);
}

TEST_F(CopyRunTest, SelectiveRunOfThreeWhileOthersRemain) {
  TransferWindowAdapter& m = Selective({3000, 3000, 3000, 3000, 3000});
  m.CellClicked(CellNumber(1));
  m.CellClicked(CellNumber(3));
  m.CellClicked(CellNumber(5));
  std::string captionDuringRun;
  events.onBytes = [&](int, std::int64_t) {
    if (m.TransferBusy()) captionDuringRun = view.Caption(Control::cmdCancel);
  };
  const std::size_t mark = camera.Commands().size();
  m.StartCopyClicked();
  EXPECT_EQ(captionDuringRun, "Stop");
  EXPECT_EQ(view.Caption(Control::cmdCancel), "Exit");
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].text, "Finished!");
  EXPECT_EQ(messages.Shown()[0].icon, MessageIcon::Information);
  for (int k : {1, 3, 5}) {
    EXPECT_EQ(m.CellAt(CellNumber(k)).copy, CellCopy::Copied);
    EXPECT_EQ(view.looks[k].colour, CellColour::Grey);
    EXPECT_FALSE(view.looks[k].filled);
  }
  EXPECT_FALSE(view.Visible(Control::cmdStartCopy));
  EXPECT_TRUE(view.Visible(Control::cmdSelectAll));
  EXPECT_TRUE(view.Visible(Control::cmdCancelAll));
  EXPECT_FALSE(m.Closed());
  EXPECT_TRUE(port.IsOpen());
  const auto run = CommandsSince(mark);
  EXPECT_EQ(CountIn(run, kDisconnect), 0);
  EXPECT_EQ(CountIn(run, Query(2)), 0);
  EXPECT_EQ(view.beeps, 1);

  // Then the rest: the session ends and the window closes after the message.
  messages.Clear();
  m.SelectAllClicked();
  const std::size_t mark2 = camera.Commands().size();
  m.StartCopyClicked();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Finished!"});
  EXPECT_EQ(Last(4), (std::vector<std::string>{"read 1024", kClose, kClose, kDisconnect}));
  EXPECT_EQ(CountIn(CommandsSince(mark2), Query(1)), 0);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_TRUE(m.Closed());
  EXPECT_EQ(Files().size(), 5u);
}

TEST_F(CopyRunTest, RedCellIsLeftOutAndStaysSelected) {
  // The folder's volume fills as pictures are written.
  freeSpaceNow = [&] {
    std::int64_t used = 0;
    for (const auto& name : Files()) {
      used += static_cast<std::int64_t>(std::filesystem::file_size(folder / name));
    }
    return 7000 - used;
  };
  TransferWindowAdapter& m = Selective({3000, 3000, 3000});
  m.SelectAllClicked();
  ASSERT_EQ(m.CellAt(CellNumber(3)).state, CellState::NoRoom);
  m.StartCopyClicked();
  EXPECT_EQ(CountIn(camera.Commands(), Query(3)), 1);  // the listing's only
  EXPECT_NE(m.CellAt(CellNumber(3)).copy, CellCopy::Copied);
  EXPECT_NE(m.CellAt(CellNumber(3)).state, CellState::Released);
  EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "skipped 3 no-room"), 1);
  EXPECT_FALSE(m.Closed());
}

TEST_F(CopyRunTest, CancelDuringASelectiveRunKeepsTheWindow) {
  TransferWindowAdapter& m = Selective({5000, 5000});
  m.SelectAllClicked();
  int reads = 0;
  camera.OnCommand([&](const std::string& name, int) {
    if (name == "read 1024" && ++reads == 3) m.CancelClicked();  // the cancel button
  });
  m.StartCopyClicked();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"**E20**\r\nTerminated."});
  EXPECT_EQ(m.LastRunResult(), ResultCancelled);
  EXPECT_FALSE(m.Closed());
  EXPECT_TRUE(view.Visible(Control::cmdStartCopy));
  EXPECT_FALSE(view.Visible(Control::lblOutFile));
  EXPECT_FALSE(view.Visible(Control::lblStatus));
  EXPECT_TRUE(view.Visible(Control::cmdSelectAll));
  EXPECT_TRUE(view.Visible(Control::fraInfo));
  EXPECT_EQ(m.CellAt(CellNumber(1)).state, CellState::Chosen);
  EXPECT_NE(m.CellAt(CellNumber(1)).copy, CellCopy::Copied);
  EXPECT_TRUE(Files().empty());
  EXPECT_EQ(camera.Commands().back(), kClose);
  EXPECT_TRUE(port.IsOpen());
  // The next start begins with the interrupted cell and sees no stale cancel.
  camera.OnCommand(nullptr);
  messages.Clear();
  m.StartCopyClicked();
  EXPECT_EQ(m.CellAt(CellNumber(1)).copy, CellCopy::Copied);
  EXPECT_TRUE(m.Closed());
}

TEST_F(CopyRunTest, CancelPressedAfterTheLastCommandDoesNotStopTheNextRun) {
  TransferWindowAdapter& m = Selective({3000, 3000});
  m.CellClicked(CellNumber(1));
  // Pressed while the copy loop lets events run after its last exchange.
  view.onPump = [&](int) {
    if (m.TransferBusy() && m.CellAt(CellNumber(1)).copy == CellCopy::Copied) m.CancelClicked();
  };
  m.StartCopyClicked();
  view.onPump = nullptr;
  ASSERT_EQ(m.LastRunResult(), ResultOk);
  m.CellClicked(CellNumber(2));
  messages.Clear();
  m.StartCopyClicked();
  EXPECT_EQ(m.LastRunResult(), ResultOk);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Finished!"});
}

TEST_F(CopyRunTest, SelectiveListingFailureDisconnectsOnly) {
  AddPictures({3000, 3000, 3000, 3000, 3000, 3000, 3000});
  camera.SetShortQueries(6);
  TransferWindowAdapter& m = Make(1);
  m.Load();
  EXPECT_EQ(m.ListingResult(), ResultTooManyShortReplies);
  EXPECT_EQ(Last(2), (std::vector<std::string>{Query(6), kDisconnect}));
  EXPECT_FALSE(port.IsOpen());
  EXPECT_TRUE(m.Closed());
  EXPECT_TRUE(view.mainShown);
}

TEST_F(CopyRunTest, IdleCancelDisconnectsClosesAndIgnoresFailures) {
  TransferWindowAdapter& m = Selective({3000});
  camera.SetSilentFrom(1);  // the camera is gone
  const std::size_t mark = camera.Commands().size();
  m.CancelClicked();
  EXPECT_EQ(CommandsSince(mark), std::vector<std::string>{kDisconnect});
  EXPECT_FALSE(port.IsOpen());
  EXPECT_TRUE(m.Closed());
  EXPECT_TRUE(view.mainShown);
}

TEST_F(CopyRunTest, IdleCancelInsideAScanEndsEverythingOnce) {
  TransferWindowAdapter& m = Selective({3000, 3000, 3000});
  bool pressed = false;
  view.onPump = [&](int) {
    if (!pressed) {
      pressed = true;
      m.CancelClicked();
    }
  };
  m.SelectAllClicked();
  EXPECT_TRUE(m.Closed());
  EXPECT_EQ(view.closes, 1);
  EXPECT_EQ(port.CloseCalls(), 1);
  // The scan stopped: later cells were not touched after the window went.
  EXPECT_EQ(m.CellAt(CellNumber(3)).state, CellState::Released);
  m.StartCopyClicked();
  m.CellClicked(CellNumber(1));
  EXPECT_EQ(view.closes, 1);
}

TEST_F(CopyRunTest, CancelClicksWhileTheSessionEndWaitsSendNothingOfTheirOwn) {
  TransferWindowAdapter& m = Selective({3000, 3000});
  m.CellClicked(CellNumber(1));
  camera.SetWrongLength(1, 3);
  camera.SetReplyDelay(0.05);
  // Every pass of every wait gets a click on cancel.
  pump.OnPump([&](int) { m.CancelClicked(); });
  const std::size_t mark = camera.Commands().size();
  m.StartCopyClicked();
  // The failed run's CloseFile went out alone; the clicks during the run
  // only asked for a cancel, which the end drops.
  const auto run = CommandsSince(mark);
  EXPECT_EQ(CountIn(run, kDisconnect), 0);
  EXPECT_EQ(run.back(), kClose);
  EXPECT_FALSE(m.Closed());

  // Leaving the window: one Disconnect, however often the button is pressed.
  const std::size_t mark2 = camera.Commands().size();
  m.CancelClicked();
  EXPECT_EQ(CommandsSince(mark2), std::vector<std::string>{kDisconnect});
  EXPECT_EQ(view.closes, 1);
  EXPECT_EQ(port.CloseCalls(), 1);
}

// A run that saved no picture leaves the index as it was: no page is made
// for a separator alone.
TEST_F(CopyRunTest, HtmlRunFailingOnItsFirstPictureLeavesNoIndex) {
  TransferWindowAdapter& m = Selective({3000, 3000}, true);
  m.SelectAllClicked();
  camera.SetWrongLength(1, 3);
  m.StartCopyClicked();
  EXPECT_EQ(m.LastRunResult(), ResultLength);
  EXPECT_FALSE(std::filesystem::exists(folder / "DSCINDEX.htm"));
}

TEST_F(CopyRunTest, UnexpectedFailureWhileLoadingShowsFormLoadErr) {
  view.throwOnLayout = true;
  TransferWindowAdapter& m = Make(1);
  m.Load();
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].text, "Form Load ERR (5)");
  EXPECT_EQ(messages.Shown()[0].icon, MessageIcon::Stop);
  EXPECT_EQ(view.Count("end-program"), 1);
  EXPECT_TRUE(camera.Commands().empty());
}

TEST(LoadFailureNumber, SystemErrorsMemoryAndOthers) {
  EXPECT_EQ(LoadFailureNumber(std::make_exception_ptr(std::bad_alloc())), 7);
  EXPECT_EQ(LoadFailureNumber(
                std::make_exception_ptr(std::system_error(ENOSPC, std::generic_category()))),
            61);
  EXPECT_EQ(LoadFailureNumber(std::make_exception_ptr(std::runtime_error("x"))), 5);
  EXPECT_EQ(LoadFailureNumber(std::make_exception_ptr(42)), 5);
}

TEST_F(CopyRunTest, FolderThatIsGoneIsToldBeforeTheRunStarts) {
  TransferWindowAdapter& m = Selective({3000, 3000});
  m.SelectAllClicked();
  settings.OutputFolder = (folder / "gone").string();
  const std::size_t mark = camera.Commands().size();
  m.StartCopyClicked();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"The output folder no longer exists: " +
                                                       settings.OutputFolder});
  EXPECT_EQ(messages.Shown()[0].icon, MessageIcon::Exclamation);
  EXPECT_TRUE(CommandsSince(mark).empty());  // no run, no camera command
  EXPECT_TRUE(events.summaries.empty());
  // The choice stays, and so does the start button.
  EXPECT_TRUE(view.Visible(Control::cmdStartCopy));
  EXPECT_TRUE(view.Visible(Control::cmdSelectAll));
  EXPECT_EQ(m.CellAt(CellNumber(1)).state, CellState::Chosen);
  EXPECT_FALSE(m.Closed());
}

}  // namespace
}  // namespace tovrex

namespace tovrex {
namespace {

using testing::TransferFixture;

class WindowFolderTest : public TransferFixture {};

TEST_F(WindowFolderTest, IndexPageWithoutABodyLineIsToldInOneBox) {
  std::ofstream(folder / "DSCINDEX.htm", std::ios::binary) << "<HTML>\r\n <BODY>\r\n</HTML>\r\n";
  AddPictures({3000, 3000});
  TransferWindowAdapter& m = Make(0, true);
  m.Load();
  m.Activated();
  m.TimerTick();
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_NE(messages.Texts()[0].find("DSCINDEX.htm"), std::string::npos);
  EXPECT_EQ(messages.Texts()[1], "Finished!");
}

TEST_F(WindowFolderTest, FolderHeldByAnotherCopyIsRefusedWithItsMessage) {
  FolderLock other;
  ASSERT_TRUE(other.Acquire(folder.string()));
  AddPictures({3000});
  TransferWindowAdapter& m = Make(0);
  m.Load();
  m.Activated();
  m.TimerTick();
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0].rfind("The output folder is in use by another copy.", 0), 0u)
      << messages.Texts()[0];
  EXPECT_EQ(CountIn(camera.Commands(), Query(1)), 1);  // the listing's only
  EXPECT_TRUE(m.Closed());
}

}  // namespace
}  // namespace tovrex

namespace tovrex {
namespace {

TEST_F(WindowFolderTest, SessionStartThatTimesOutSuggestsTheOtherSpeeds) {
  camera.SetSilentFrom(1);
  TransferWindowAdapter& m = Make(1);
  m.Load();
  ASSERT_EQ(messages.Texts().size(), 1u);
  const std::string text = messages.Texts()[0];
  // The message's own first lines stay as they were.
  EXPECT_EQ(text.rfind("**E20**\r\nTime out.\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("19200 or 9600"), std::string::npos) << text;
  EXPECT_TRUE(m.Closed());
}

}  // namespace
}  // namespace tovrex

namespace tovrex {
namespace {

// With the gallery chosen every run ends by building it, and the finish
// message says where it is; a gallery that cannot be written is told.
TEST_F(CopyRunTest, RunsWithTheGalleryBuildItAndTheFinishMessageSaysWhere) {
  gallery = true;
  TransferWindowAdapter& m = Selective({3000, 3000, 3000});
  const std::string page = (folder / "gallery/index.html").string();
  m.CellClicked(CellNumber(2));
  m.StartCopyClicked();
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].text, "Finished!\r\n\r\nGallery: " + page);
  EXPECT_EQ(messages.Shown()[0].icon, MessageIcon::Information);
  std::ifstream in(page, std::ios::binary);
  const std::string html((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(html.find("1 picture"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder / "TOVREX.LCK"));

  // The gallery folder cannot be made: told, and the finish message says no more.
  messages.Clear();
  std::filesystem::remove_all(folder / "gallery");
  std::ofstream(folder / "gallery") << "not a folder";
  m.CellClicked(CellNumber(1));
  m.StartCopyClicked();
  ASSERT_EQ(messages.Shown().size(), 2u);
  EXPECT_EQ(messages.Shown()[0].text.rfind("The gallery could not be written: \r\n", 0), 0u)
      << messages.Shown()[0].text;
  EXPECT_EQ(messages.Shown()[0].icon, MessageIcon::Exclamation);
  EXPECT_EQ(messages.Shown()[1].text, "Finished!");

  // The last run ends the session: the full finish message, with the gallery.
  messages.Clear();
  std::filesystem::remove(folder / "gallery");
  m.SelectAllClicked();
  m.StartCopyClicked();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Finished!\r\n\r\nGallery: " + page});
  EXPECT_TRUE(m.Closed());
}

TEST_F(CopyRunTest, FullCopyWithoutTheGalleryBuildsNone) {
  AddPictures({3000});
  TransferWindowAdapter& m = Make(0);
  m.Load();
  m.Activated();
  m.TimerTick();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Finished!"});
  EXPECT_FALSE(std::filesystem::exists(folder / "gallery"));
}

TEST_F(CopyRunTest, FullCopyWithTheGalleryInJapanese) {
  gallery = true;
  settings.UiLanguage = 0;
  AddPictures({3000, 4000});
  TransferWindowAdapter& m = Make(0);
  m.Load();
  m.Activated();
  m.TimerTick();
  const std::string page = (folder / "gallery/index.html").string();
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"すべて読み込み終了\r\n\r\nギャラリー: " + page});
  std::ifstream in(page, std::ios::binary);
  const std::string html((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(html.find("<html lang=\"ja\">"), std::string::npos);
  EXPECT_NE(html.find("写真 2 枚"), std::string::npos);
}

}  // namespace
}  // namespace tovrex
