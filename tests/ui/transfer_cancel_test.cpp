// The cancel button in the middle of a selective run against a camera paced
// at 38400 bit/s, pressed by a real click while the transfer runs; the window
// keeps repainting and can be moved meanwhile.

#include <QTest>

#include "transfer_test_fixture.h"

namespace tovrex::testing {
namespace {

using Commands = std::vector<std::string>;

// Counts the paint events a control receives.
class PaintCounter final : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

class CancelDuringRun : public TransferWindowTest {
 protected:
  // The progress of the picture being copied, as lblStatus shows it ("6%");
  // the file itself is not in the folder before it is complete.
  int PercentShown() const {
    QLabel* status = Window() != nullptr ? Child<QLabel>(*Window(), "lblStatus") : nullptr;
    return status != nullptr ? status->text().remove('%').toInt() : 0;
  }
};

// 2048 of the 30000 bytes of a picture.
constexpr int kTwoBlocksPercent = 6;

TEST_F(CancelDuringRun, CancelClickStopsTheRunAndTheWindowStays) {
  // About eight seconds a picture on the paced line.
  StartCamera({"--pictures", "2", "--picture-size", "30000", "--speed", "38400"});
  ClickMain("cmdSelCopy");
  ASSERT_NE(Window(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
  ClickCell(1);
  ClickCell(2);

  PaintCounter painted;
  Control<QWidget>("lblStatus")->installEventFilter(&painted);
  const QPoint startPlace = Window()->pos();
  bool moved = false;
  bool clicked = false;
  int paintsAtClick = 0;
  QString captionWhileCopying;
  // Two blocks of the first picture are in: move the window, then press
  // cmdCancel as the user does.
  EveryFewMilliseconds([&]() {
    if (clicked || PercentShown() < kTwoBlocksPercent) return;
    if (!moved) {
      Window()->move(startPlace + QPoint(40, 30));
      moved = true;
      return;
    }
    clicked = true;
    paintsAtClick = painted.paints;
    captionWhileCopying = Control<QPushButton>("cmdCancel")->text();
    QTest::mouseClick(Control<QPushButton>("cmdCancel"), Qt::LeftButton);
  });
  Click("cmdStartCopy");
  EveryFewMilliseconds(nullptr);

  ASSERT_TRUE(clicked);
  EXPECT_EQ(captionWhileCopying, "Stop");
  EXPECT_GT(paintsAtClick, 1);  // the progress kept being drawn
  EXPECT_EQ(Window()->pos(), startPlace + QPoint(40, 30));
  EXPECT_EQ(BoxTexts(), Commands{"**E20**\nTerminated."});
  EXPECT_EQ(test.boxes.Boxes()[0].icon, QMessageBox::Critical);
  // The partial file is gone; the second picture was never tried.
  EXPECT_TRUE(OutputFiles().empty());
  EXPECT_EQ(PicturesOpened(emulator->HostFrames()), (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(HostCommands().back(), "02 0B");
  // The window stays, ready to start again with the interrupted cell.
  ASSERT_NE(Window(), nullptr);
  EXPECT_FALSE(Window()->isHidden());
  EXPECT_FALSE(Control<QWidget>("cmdStartCopy")->isHidden());
  EXPECT_FALSE(Control<QWidget>("cmdSelectAll")->isHidden());
  EXPECT_FALSE(Control<QWidget>("cmdCancelAll")->isHidden());
  EXPECT_EQ(LookOf(1), kCyanFilled);
  EXPECT_EQ(LookOf(2), kCyanFilled);
  EXPECT_TRUE(port.Port().IsOpen());
  EXPECT_TRUE(main->isHidden());

  // Idle again, the same button ends the session and closes the window.
  const std::size_t before = emulator->HostFrames().size();
  Click("cmdCancel");
  ASSERT_TRUE(WaitUntilClosed(std::chrono::seconds(5)));
  const Commands commands = HostCommands();
  EXPECT_EQ(Commands(commands.begin() + static_cast<std::ptrdiff_t>(before), commands.end()),
            Commands{"01 02"});
  EXPECT_FALSE(port.Port().IsOpen());
  EXPECT_FALSE(main->isHidden());
}

TEST_F(CancelDuringRun, ClosingTheWindowDuringAFullCopyStopsItAndCloses) {
  StartCamera({"--pictures", "2", "--picture-size", "30000", "--speed", "38400"});
  ClickMain("cmdReadDSC");
  ASSERT_NE(Window(), nullptr);
  bool closed = false;
  EveryFewMilliseconds([&]() {
    if (closed || PercentShown() < kTwoBlocksPercent) return;
    closed = true;
    Window()->close();
  });
  ASSERT_TRUE(WaitUntilClosed());
  EveryFewMilliseconds(nullptr);
  EXPECT_TRUE(closed);
  EXPECT_EQ(BoxTexts(), Commands{"**E20**\nTerminated."});
  EXPECT_TRUE(OutputFiles().empty());
  const Commands commands = HostCommands();
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(Commands(commands.end() - 2, commands.end()), (Commands{"02 0B", "01 02"}));
  EXPECT_FALSE(port.Port().IsOpen());
  EXPECT_FALSE(main->isHidden());
}

}  // namespace
}  // namespace tovrex::testing
