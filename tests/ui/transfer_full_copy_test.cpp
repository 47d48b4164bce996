// The full copy in the real transfer window: the main window's Copy button,
// the timer's tick one second after load, the listing and the copy against
// camera-emulator, and every end of the run.

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QTest>
#include <algorithm>
#include <map>

#include "pictures/name_pattern.h"
#include "transfer_test_fixture.h"

namespace tovrex::testing {
namespace {

using Commands = std::vector<std::string>;

class FullCopyWindow : public TransferWindowTest {
 protected:
  // Watches the window while the copy runs: the look each cell first had
  // when it appeared, and when the first frame went to the camera.
  void Watch() {
    clock.start();
    EveryFewMilliseconds([this]() {
      if (firstFrameAt < 0 && emulator && !emulator->HostFrames().empty()) {
        firstFrameAt = clock.elapsed();
      }
      if (Window() == nullptr) return;
      for (int k = 1; k <= kCellCount; ++k) {
        if (!firstLook.count(k) && !Cell(k)->isHidden()) firstLook[k] = LookOf(k);
      }
    });
  }

  QElapsedTimer clock;
  qint64 firstFrameAt = -1;
  std::map<int, CellLook> firstLook;
};

TEST_F(FullCopyWindow, CopiesEveryPictureOneSecondAfterLoadAndCloses) {
  // Paced as a line is: a camera that answers at once may leave the window
  // no events for an event slice, in which a cell's first look can go by.
  StartCamera({"--pictures", "3", "--picture-size", "2000", "--speed", "38400"});
  Watch();
  ClickMain("cmdReadDSC");

  // Loaded and shown; nothing has gone to the camera yet, the timer waits.
  ASSERT_NE(Window(), nullptr);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(Window()));
  const auto* timer = Window()->findChild<QTimer*>(QStringLiteral("timJusin"));
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  EXPECT_TRUE(timer->isSingleShot());
  EXPECT_EQ(timer->interval(), 1000);
  EXPECT_TRUE(HostCommands().empty());
  // The activation hid the main window and showed the free space.
  EXPECT_TRUE(QTest::qWaitFor([this]() { return !Control<QWidget>("fraSpace")->isHidden(); }));
  EXPECT_TRUE(main->isHidden());

  ASSERT_TRUE(WaitUntilClosed());
  EveryFewMilliseconds(nullptr);

  EXPECT_GE(firstFrameAt, 900);  // the listing began with the tick, not at load
  ASSERT_EQ(firstLook.size(), 3u);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(firstLook[k], kCyanFilled) << "cell " << k;
  // Listed 1, 2, 3, then copied in cell order.
  EXPECT_EQ(PicturesOpened(emulator->HostFrames()), (std::vector<int>{1, 2, 3, 1, 2, 3}));
  ASSERT_EQ(test.boxes.Boxes().size(), 1u);
  EXPECT_EQ(test.boxes.Boxes()[0].text, "Finished!");
  EXPECT_EQ(test.boxes.Boxes()[0].title, "TOVREX");
  EXPECT_EQ(test.boxes.Boxes()[0].icon, QMessageBox::Information);
  const Commands commands = HostCommands();
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(Commands(commands.end() - 2, commands.end()), (Commands{"02 0B", "01 02"}));
  EXPECT_FALSE(port.Port().IsOpen());
  EXPECT_FALSE(main->isHidden());
  ASSERT_EQ(OutputFiles().size(), 3u);
  for (const std::string& file : OutputFiles()) {
    EXPECT_EQ(fs::file_size(outFolder / file), 2000u) << file;
  }
}

// The format menu's choices (tovrex-options.ini) reach the window's copy:
// both files of each picture from one read, in folders of the shot time.
TEST_F(FullCopyWindow, KeepsTheCameraFileTooAndNamesByTheShotTime) {
  context.options.cameraFileToo = true;
  context.options.namePattern = kShotFoldersNamePattern;
  StartCamera({"--pictures", "2", "--picture-size", "3000"});
  ClickMain("cmdReadDSC");
  ASSERT_TRUE(WaitUntilClosed());
  EXPECT_EQ(BoxTexts(), Commands{"Finished!"});
  // Listed, then each read once.
  EXPECT_EQ(PicturesOpened(emulator->HostFrames()), (std::vector<int>{1, 2, 1, 2}));
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(outFolder)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), outFolder).string());
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files,
            (Commands{"1997/05/1997-05-24 16.20.48.jpg", "1997/05/1997-05-24 16.20.48.pmp",
                      "1997/05/1997-05-25 18.33.55.jpg", "1997/05/1997-05-25 18.33.55.pmp"}));
}

TEST_F(FullCopyWindow, FinishedIsAModalBoxTheUserCloses) {
  test.sink.SetAnswerer({});  // the real QMessageBox, run by exec()
  StartCamera({"--pictures", "2", "--picture-size", "3000"});
  std::vector<std::string> shown;
  bool stillOpenUnderTheBox = false;
  EveryFewMilliseconds([&]() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    shown.push_back(box->text().toStdString());
    stillOpenUnderTheBox = Window() != nullptr && !Window()->isHidden();
    box->button(QMessageBox::Ok)->click();
  });
  ClickMain("cmdReadDSC");
  ASSERT_TRUE(WaitUntilClosed());
  EveryFewMilliseconds(nullptr);
  EXPECT_EQ(shown, Commands{"Finished!"});
  EXPECT_TRUE(stillOpenUnderTheBox);
  EXPECT_EQ(HostCommands().back(), "01 02");
  EXPECT_FALSE(port.Port().IsOpen());
  EXPECT_FALSE(main->isHidden());
}

TEST_F(FullCopyWindow, CameraWithoutPicturesStillFinishes) {
  StartCamera({"--pictures", "0"});
  Watch();
  ClickMain("cmdReadDSC");
  ASSERT_TRUE(WaitUntilClosed());
  EveryFewMilliseconds(nullptr);
  EXPECT_TRUE(firstLook.empty());
  EXPECT_EQ(BoxTexts(), Commands{"Finished!"});
  EXPECT_TRUE(PicturesOpened(emulator->HostFrames()).empty());
  const Commands commands = HostCommands();
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(Commands(commands.end() - 2, commands.end()), (Commands{"02 0B", "01 02"}));
  EXPECT_TRUE(OutputFiles().empty());
  EXPECT_FALSE(port.Port().IsOpen());
  EXPECT_FALSE(main->isHidden());
}

TEST_F(FullCopyWindow, ThirdPictureTimingOutEndsTheRunWithoutSuccess) {
  // Queries 1 to 4 list the pictures; the 7th is the third picture's download.
  StartCamera({"--pictures", "4", "--picture-size", "3000", "--no-answer=query@7"});
  ClickMain("cmdReadDSC");
  ASSERT_TRUE(WaitUntilClosed());
  ASSERT_EQ(test.boxes.Boxes().size(), 1u);
  EXPECT_EQ(test.boxes.Boxes()[0].text, "**E20**\nTime out.");
  EXPECT_EQ(test.boxes.Boxes()[0].icon, QMessageBox::Critical);
  // Pictures 1 and 2 were copied; 3 was queried in vain and 4 never tried.
  EXPECT_EQ(PicturesOpened(emulator->HostFrames()), (std::vector<int>{1, 2, 3, 4, 1, 2}));
  EXPECT_EQ(OutputFiles().size(), 2u);
  const Commands commands = HostCommands();
  ASSERT_GE(commands.size(), 3u);
  EXPECT_EQ(Commands(commands.end() - 3, commands.end()), (Commands{"02 0F", "02 0B", "01 02"}));
  EXPECT_FALSE(port.Port().IsOpen());
  EXPECT_FALSE(main->isHidden());
}

TEST_F(FullCopyWindow, CancelBeforeTheTickEndsTheSessionWithoutListing) {
  StartCamera({"--pictures", "3"});
  ClickMain("cmdReadDSC");
  ASSERT_NE(Window(), nullptr);
  Click("cmdCancel");
  ASSERT_TRUE(WaitUntilClosed(std::chrono::seconds(5)));
  ASSERT_TRUE(emulator->WaitForHostFrames(1));
  // Past the moment the tick would have come: nothing more went out.
  QTest::qWait(1500);
  EXPECT_EQ(HostCommands(), Commands{"01 02"});
  EXPECT_TRUE(test.boxes.Boxes().empty());
  EXPECT_FALSE(port.Port().IsOpen());
  EXPECT_FALSE(main->isHidden());
}

}  // namespace
}  // namespace tovrex::testing
