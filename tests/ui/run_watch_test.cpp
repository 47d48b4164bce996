// The transfer window's watch over a long run, through a recording view:
// the title shows the run's progress and comes back at its end, the task bar
// follows, the system is kept awake exactly while it runs, and a run that
// ends while the window is not in front sends one notification.
#include "ui/transfer/run_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "common/texts.h"
#include "support/cells.h"
#include "support/fake_desktop.h"
#include "support/manual_clock.h"
#include "support/recording_transfer_view.h"

namespace tovrex {
namespace {

class RunWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.UiLanguage = 1;
    settings.OutputFolder = "/home/user/Pictures/";
    for (int k = 1; k <= 3; ++k) pictures[CellNumber(k)] = testing::PictureOfSize(20480);
  }
  RunWatch& Make(CopyMode mode) {
    watch = std::make_unique<RunWatch>(view, settings, pictures, clock, desktop.services, mode,
                                       [this]() { return active; });
    return *watch;
  }
  // One picture of 20480 bytes in 20 blocks, one every 0.25 s.
  void Copy(RunWatch& w, int cell) {
    w.PictureStarted(CellNumber(cell));
    w.OutputNamed(CellNumber(cell), "75NE07K.jpg");
    for (std::int64_t got = 1024; got <= 20480; got += 1024) {
      clock.Advance(testing::SecondsOf(0.25));
      w.BytesDone(CellNumber(cell), got, 20480);
    }
    SavedPicture saved;
    saved.cell = CellNumber(cell);
    w.PictureSaved(saved);
  }
  std::string Title() const { return view.Caption(Control::Window); }

  Settings settings;
  PictureTable pictures;
  testing::ManualClock clock;
  testing::RecordingView view;
  testing::FakeDesktop desktop;
  bool active = true;
  std::unique_ptr<RunWatch> watch;
};

TEST_F(RunWatchTest, TitleShowsPicturesBytesAndTimeLeftThenTheWindowsOwn) {
  RunWatch& w = Make(CopyMode::Selective);
  RunPlan plan;
  plan.cells = testing::Cells({1, 3});
  w.RunStarted(plan);
  EXPECT_EQ(Title(), "0/2 pictures, 0.0/40.0 KB - DSC-F1 Data Read");
  Copy(w, 1);
  // 19456 bytes in 4.75 s after the first block; 20480 to go: 5 s.
  EXPECT_EQ(Title(), "1/2 pictures, 20.0/40.0 KB, 0:05 left - DSC-F1 Data Read");
  EXPECT_EQ(desktop.sleep->held, 1);
  ASSERT_FALSE(desktop.taskBar->shown.empty());
  EXPECT_DOUBLE_EQ(desktop.taskBar->shown.back(), 0.5);

  RunSummary summary;
  summary.mode = CopyMode::Selective;
  summary.copied = 1;
  w.RunEnded(summary);
  EXPECT_EQ(Title(), "DSC-F1 Data Read");
  EXPECT_EQ(desktop.taskBar->hidden, 1);
  EXPECT_EQ(desktop.sleep->held, 0);
  EXPECT_TRUE(desktop.notifier->sent.empty()) << "the window is in front";
}

TEST_F(RunWatchTest, TheTitleIsShownAgainAtMostOnceASecondWhileBytesCome) {
  RunWatch& w = Make(CopyMode::Full);
  RunPlan plan;
  plan.cells = testing::Cells({1});
  w.RunStarted(plan);
  w.PictureStarted(CellNumber(1));
  int changes = 0;
  std::string last = Title();
  for (std::int64_t got = 1024; got <= 20480; got += 1024) {
    clock.Advance(testing::SecondsOf(0.1));
    w.BytesDone(CellNumber(1), got, 20480);
    if (Title() != last) ++changes;
    last = Title();
  }
  // 2 s of blocks: the title changes twice, not twenty times.
  EXPECT_LE(changes, 2);
  EXPECT_GE(changes, 1);
}

TEST_F(RunWatchTest, ARunEndingInTheBackgroundSendsOneNotification) {
  RunWatch& w = Make(CopyMode::Full);
  w.ListingStarted();
  EXPECT_EQ(desktop.sleep->held, 1) << "a full copy is one run from its listing on";
  RunPlan plan;
  plan.cells = testing::Cells({1, 2, 3});
  w.RunStarted(plan);
  for (int k = 1; k <= 3; ++k) Copy(w, k);
  active = false;
  RunSummary summary;
  summary.copied = 3;
  w.RunEnded(summary);
  w.SessionClosed();
  ASSERT_EQ(desktop.notifier->sent.size(), 1u);
  EXPECT_EQ(desktop.notifier->sent[0].first, "TOVREX: copy finished");
  EXPECT_EQ(desktop.notifier->sent[0].second, "3 pictures copied to /home/user/Pictures/");
  EXPECT_EQ(desktop.sleep->held, 0);
  EXPECT_EQ(desktop.sleep->reasons,
            std::vector<std::string>{"TOVREX is copying pictures from the camera"});
}

TEST_F(RunWatchTest, AStoppedRunSaysSoInJapanese) {
  settings.UiLanguage = 0;
  RunWatch& w = Make(CopyMode::Selective);
  RunPlan plan;
  plan.cells = testing::Cells({1, 2});
  w.RunStarted(plan);
  EXPECT_EQ(Title(), "0/2 枚、0.0/40.0 KB - DSC-F1 データ読込み");
  Copy(w, 1);
  active = false;
  RunSummary summary;
  summary.copied = 1;
  summary.result = LinkError(ResultCancelled);
  w.RunEnded(summary);
  ASSERT_EQ(desktop.notifier->sent.size(), 1u);
  EXPECT_EQ(desktop.notifier->sent[0].first, "TOVREX: コピーが途中で止まりました");
  EXPECT_EQ(desktop.notifier->sent[0].second, "1 枚の写真を /home/user/Pictures/ にコピーしました");
  EXPECT_EQ(Title(), "DSC-F1 データ読込み");
}

// A line lost in the middle of a picture: the title says the window is
// reconnecting and how long it still waits, then shows the progress again,
// whose time left leaves the wait out.
struct WaitTitles {
  int uiLanguage;
  const char* waiting;  // with 60 seconds left, before the window's own title
  const char* listing;  // once the adapter is back
};

void PrintTo(const WaitTitles& t, std::ostream* os) {
  *os << (t.uiLanguage == 0 ? "Japanese" : "English");
}

class RunWatchWait : public RunWatchTest, public ::testing::WithParamInterface<WaitTitles> {
 protected:
  std::string WindowTitle() const {
    return Text(TextId::TransferTitle, LanguageOf(settings.UiLanguage));
  }
};

TEST_P(RunWatchWait, TitleTellsTheWaitThenTheProgressAgain) {
  settings.UiLanguage = static_cast<std::int16_t>(GetParam().uiLanguage);
  RunWatch& w = Make(CopyMode::Full);
  RunPlan plan;
  plan.cells = testing::Cells({1, 2, 3});
  w.RunStarted(plan);
  Copy(w, 1);
  w.PictureStarted(CellNumber(2));
  w.OutputNamed(CellNumber(2), "75NE07K-1.jpg");
  for (std::int64_t got = 1024; got <= 5120; got += 1024) {
    clock.Advance(testing::SecondsOf(0.25));
    w.BytesDone(CellNumber(2), got, 20480);
  }
  w.ConnectionLost(CellNumber(2));
  w.WaitingForCamera("/dev/ttyUSB0", std::chrono::seconds(60));
  EXPECT_EQ(Title(), std::string(GetParam().waiting) + " - " + WindowTitle());
  // Bytes of no picture come meanwhile; the title stays the wait's.
  clock.Advance(testing::SecondsOf(29.0));
  w.WaitingForCamera("/dev/ttyUSB0", std::chrono::seconds(31));
  EXPECT_NE(Title().find("31"), std::string::npos) << Title();
  clock.Advance(testing::SecondsOf(1.0));
  w.CameraBack("/dev/ttyUSB1");
  EXPECT_EQ(Title(), std::string(GetParam().listing) + " - " + WindowTitle());
  w.RunResumed(CellNumber(2));
  EXPECT_EQ(Title().rfind("1/3 ", 0), 0u) << Title();
  // The picture again from its first block: 4096 bytes a second as before
  // the loss, 20480 bytes to go.
  Copy(w, 2);
  EXPECT_EQ(Title().rfind("2/3 ", 0), 0u) << Title();
  EXPECT_NE(Title().find("0:05"), std::string::npos) << Title();
  EXPECT_EQ(Title().substr(Title().size() - WindowTitle().size()), WindowTitle());
}

TEST_P(RunWatchWait, ALineLostWhileListingLeavesTheWindowsOwnTitleAfterTheWait) {
  settings.UiLanguage = static_cast<std::int16_t>(GetParam().uiLanguage);
  RunWatch& w = Make(CopyMode::Full);
  w.ListingStarted();
  w.ConnectionLost(std::nullopt);
  w.WaitingForCamera("/dev/ttyUSB0", std::chrono::seconds(60));
  EXPECT_EQ(Title(), std::string(GetParam().waiting) + " - " + WindowTitle());
  w.CameraBack("/dev/ttyUSB0");
  w.RunResumed(std::nullopt);
  EXPECT_EQ(Title(), WindowTitle());
  RunPlan plan;
  plan.cells = testing::Cells({1});
  w.RunStarted(plan);
  EXPECT_EQ(Title().rfind("0/1 ", 0), 0u) << Title();
}

TEST_P(RunWatchWait, AWaitInVainLeavesTheProgressAsItWas) {
  settings.UiLanguage = static_cast<std::int16_t>(GetParam().uiLanguage);
  RunWatch& w = Make(CopyMode::Full);
  RunPlan plan;
  plan.cells = testing::Cells({1, 2});
  w.RunStarted(plan);
  Copy(w, 1);
  const std::string before = Title();
  w.ConnectionLost(CellNumber(2));
  w.WaitingForCamera("/dev/ttyUSB0", std::chrono::seconds(0));
  w.ResumeRefused(ResumeRefusal::TimedOut);
  EXPECT_EQ(Title(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, RunWatchWait,
    ::testing::Values(WaitTitles{1, "Reconnecting (60 s left)", "Reconnected: listing again"},
                      WaitTitles{0, "再接続を待機中 (あと 60 秒)", "再接続: 一覧を再読込中"}),
    [](const auto& info) {
      return std::string(info.param.uiLanguage == 0 ? "Japanese" : "English");
    });

TEST(TimeLeftCaption, MinutesAndHours) {
  EXPECT_EQ(TimeLeftCaption(0), "0:00");
  EXPECT_EQ(TimeLeftCaption(4.2), "0:05");
  EXPECT_EQ(TimeLeftCaption(65), "1:05");
  EXPECT_EQ(TimeLeftCaption(3723), "1:02:03");
}

}  // namespace
}  // namespace tovrex
