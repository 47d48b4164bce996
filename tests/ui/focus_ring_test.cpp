// The focus drawn on every background of the windows: around the control
// that has the focus, a yellow ring between black lines, outside the
// control and above its neighbours, in the main window (dark red, yellow,
// white), the transfer window (teal, the cells' frame, orange) and the
// output-folder window (cyan).
#include "ui/common/focus_ring.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include "transfer_test_fixture.h"
#include "ui/main/frm_set_dir.h"

namespace tovrex::testing {
namespace {

const QColor kYellow(255, 220, 0);

// The ring's colours just outside `control`, as drawn in its window.
struct RingPixels {
  QColor outerBlack, yellow, innerBlack;
};

RingPixels RingAbove(QWidget* control) {
  QWidget* window = control->window();
  const QImage image = window->grab().toImage();
  const QPoint top = control->mapTo(window, QPoint(control->width() / 2, 0));
  // The ring is 4 pixels wide outside the control: black, yellow, yellow, black.
  const qreal ratio = image.devicePixelRatio();
  const auto at = [&](int dy) { return image.pixelColor(QPoint(top.x(), top.y() + dy) * ratio); };
  return {at(-4), at(-2), at(-1)};
}

void ExpectRingAround(QWidget* control) {
  ASSERT_NE(control, nullptr);
  SCOPED_TRACE(control->objectName().toStdString());
  ASSERT_TRUE(control->hasFocus());
  EXPECT_EQ(FocusRingTarget(control->window()), control);
  const RingPixels ring = RingAbove(control);
  EXPECT_EQ(ring.outerBlack, QColor(Qt::black));
  EXPECT_EQ(ring.yellow, kYellow);
  EXPECT_EQ(ring.innerBlack, QColor(Qt::black));
}

class FocusRing : public TransferWindowTest {
 protected:
  void TabTo(QWidget& window, const char* name) {
    for (int i = 0; i < 20 && QApplication::focusWidget()->objectName() != name; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ExpectRingAround(Child<QWidget>(window, name));
  }
};

TEST_F(FocusRing, OnEveryBackgroundOfTheMainWindow) {
  ShowMain();
  // Dark red, the yellow frame, the white frame, the orange folder label.
  for (const char* name : {"cmdEnd", "optJPEG", "chkHTML", "cmbPort", "imgFlagUS", "lblFileDir"}) {
    TabTo(*main, name);
  }
}

TEST_F(FocusRing, OnTheCellsAndTheButtonsOfTheTransferWindow) {
  StartCamera({"--pictures", "12", "--picture-size", "2000"});
  ClickMain("cmdSelCopy");
  ASSERT_NE(Window(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
  ClickCell(12);
  // A cell of the second row: its ring lies over its neighbours.
  TabTo(*Window(), "lblP_1");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  ExpectRingAround(Cell(11));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  ExpectRingAround(Cell(12));
  for (const char* name : {"cmdCancelAll", "cmdCancel", "cmdStartCopy", "lblFileDir"}) {
    TabTo(*Window(), name);
  }
}

TEST_F(FocusRing, OnTheOutputFolderWindow) {
  ShowMain();
  FrmSetDir* folder = folders.Open(main.get());
  ASSERT_NE(folder, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowActive(folder));
  ExpectRingAround(Child<QWidget>(*folder, "cmdOK"));
  TabTo(*folder, "cmdExit");
}

}  // namespace
}  // namespace tovrex::testing
