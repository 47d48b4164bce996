// The windows used from the keyboard alone: a full copy and a selective copy
// of cells 2 and 4 with no mouse event at all, Escape in the transfer window,
// the picture grid as one stop of the focus, the language flag and the
// output folder reached with Tab, and the focus ring following the focus.
#include <QApplication>
#include <QGroupBox>
#include <QMouseEvent>
#include <QTest>

#include "transfer_test_fixture.h"
#include "ui/common/focus_ring.h"
#include "ui/main/frm_set_dir.h"

namespace tovrex::testing {
namespace {

using Commands = std::vector<std::string>;

// Counts every mouse event any widget of the program receives.
class MouseWatch final : public QObject {
 public:
  MouseWatch() { qApp->installEventFilter(this); }
  ~MouseWatch() override { qApp->removeEventFilter(this); }
  int events = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        if (watched->isWidgetType()) ++events;
        break;
      default:
        break;
    }
    return false;
  }
};

class KeyboardOnly : public TransferWindowTest {
 protected:
  QWidget* Focus() const { return QApplication::focusWidget(); }
  std::string FocusName() const {
    return Focus() != nullptr ? Focus()->objectName().toStdString() : std::string("(none)");
  }
  // A key to whatever has the focus, as the keyboard sends it.
  void Key(Qt::Key key) {
    QWidget* target = Focus();
    ASSERT_NE(target, nullptr) << "nothing has the focus";
    QTest::keyClick(target, key);
  }
  // Tab until `name` has the focus; fails after `most` presses.
  void TabTo(const std::string& name, int most = 14) {
    for (int i = 0; i < most && FocusName() != name; ++i) Key(Qt::Key_Tab);
    ASSERT_EQ(FocusName(), name);
  }
  void TabToGrid(int most = 14) {
    for (int i = 0; i < most && FocusName().rfind("lblP_", 0) != 0; ++i) Key(Qt::Key_Tab);
    ASSERT_EQ(FocusName().rfind("lblP_", 0), 0u) << FocusName();
  }
  void OpenSelectiveByKeyboard() {
    TabTo("cmdSelCopy");
    Key(Qt::Key_Return);
    ASSERT_NE(Window(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
  }

  MouseWatch mouse;
};

TEST_F(KeyboardOnly, FullCopyFromTheKeyboard) {
  StartCamera({"--pictures", "3", "--picture-size", "4000"});
  EXPECT_EQ(FocusName(), "cmdEnd");
  TabTo("cmdReadDSC");
  Key(Qt::Key_Return);
  ASSERT_NE(Window(), nullptr) << "Return pressed the copy button";
  ASSERT_TRUE(WaitUntilClosed());
  EXPECT_EQ(BoxTexts(), Commands{"Finished!"});
  EXPECT_EQ(OutputFiles().size(), 3u);
  EXPECT_EQ(PicturesOpened(emulator->HostFrames()), (std::vector<int>{1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(mouse.events, 0);
}

TEST_F(KeyboardOnly, SelectiveCopyOfCellsTwoAndFour) {
  StartCamera({"--pictures", "5", "--picture-size", "4000"});
  OpenSelectiveByKeyboard();
  EXPECT_EQ(FocusName(), "cmdCancel") << "the focus starts on the cancel button";
  // Cancel, then the output folder, then the grid at its first cell.
  Key(Qt::Key_Tab);
  EXPECT_EQ(FocusName(), "lblFileDir");
  Key(Qt::Key_Tab);
  EXPECT_EQ(FocusName(), "lblP_1") << "the grid is entered at its first cell";
  Key(Qt::Key_Right);
  EXPECT_EQ(FocusName(), "lblP_2");
  Key(Qt::Key_Space);
  EXPECT_EQ(LookOf(2), kCyanFilled);
  EXPECT_EQ(FocusName(), "lblP_2") << "the choice goes on in the grid";
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  Key(Qt::Key_Return);
  EXPECT_EQ(LookOf(4), kCyanFilled);
  EXPECT_EQ(Control<QGroupBox>("fraInfo")->title(), "#4");
  EXPECT_EQ(Control<QLabel>("lblTotSize")->text(), "8000");
  // The grid is one stop: Tab leaves it for the buttons below it.
  Key(Qt::Key_Tab);
  EXPECT_EQ(FocusName(), "cmdCancelAll");
  TabTo("cmdStartCopy");
  Key(Qt::Key_Return);

  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(BoxTexts(), Commands{"Finished!"});
  EXPECT_EQ(OutputFiles().size(), 2u);
  EXPECT_EQ(PicturesOpened(emulator->HostFrames()), (std::vector<int>{1, 2, 3, 4, 5, 2, 4}));
  EXPECT_EQ(LookOf(2), (CellLook{CellColour::Grey, false}));
  EXPECT_EQ(LookOf(4), (CellLook{CellColour::Grey, false}));
  EXPECT_EQ(Control<QPushButton>("cmdCancel")->text(), "Exit");
  EXPECT_EQ(FocusName(), "cmdCancel") << "the start button hid under the focus";
  // Escape leaves as Exit does.
  Key(Qt::Key_Escape);
  ASSERT_TRUE(WaitUntilClosed());
  EXPECT_EQ(HostCommands().back(), "01 02");
  EXPECT_EQ(mouse.events, 0);
}

TEST_F(KeyboardOnly, ArrowsHomeAndEndStayOnThePicturesShown) {
  StartCamera({"--pictures", "25", "--picture-size", "2000"});
  OpenSelectiveByKeyboard();
  TabToGrid();
  struct Step {
    Qt::Key key;
    const char* focus;
  };
  const Step steps[] = {
      {Qt::Key_Left, "lblP_1"},   {Qt::Key_Up, "lblP_1"},    {Qt::Key_Down, "lblP_11"},
      {Qt::Key_Down, "lblP_21"},  {Qt::Key_Down, "lblP_21"}, {Qt::Key_End, "lblP_25"},
      {Qt::Key_Right, "lblP_25"}, {Qt::Key_Up, "lblP_15"},   {Qt::Key_Home, "lblP_1"},
      {Qt::Key_Right, "lblP_2"},  {Qt::Key_Down, "lblP_12"},
  };
  for (const Step& step : steps) {
    Key(step.key);
    EXPECT_EQ(FocusName(), step.focus) << "after key " << step.key;
    EXPECT_EQ(FocusRingTarget(Window()), Focus()) << "the ring follows";
  }
  // Leaving the grid and coming back finds the cell left last.
  Key(Qt::Key_Tab);
  Key(Qt::Key_Backtab);
  EXPECT_EQ(FocusName(), "lblP_12");
  // Only one cell is a stop of the focus.
  int stops = 0;
  for (int k = 1; k <= kCellCount; ++k) stops += (Cell(k)->focusPolicy() & Qt::TabFocus) ? 1 : 0;
  EXPECT_EQ(stops, 1);
  // Escape on a cell reaches the window: idle, it closes.
  Key(Qt::Key_Escape);
  ASSERT_TRUE(WaitUntilClosed());
  EXPECT_EQ(HostCommands().back(), "01 02");
  EXPECT_EQ(mouse.events, 0);
}

TEST_F(KeyboardOnly, EscapeStopsARunAndThenClosesTheWindow) {
  // About eight seconds a picture on the paced line.
  StartCamera({"--pictures", "2", "--picture-size", "30000", "--speed", "38400"});
  OpenSelectiveByKeyboard();
  TabToGrid();
  Key(Qt::Key_Space);
  Key(Qt::Key_Right);
  Key(Qt::Key_Space);
  bool escaped = false;
  EveryFewMilliseconds([&]() {
    QLabel* status = Control<QLabel>("lblStatus");
    if (escaped || status == nullptr || status->isHidden() || status->text().isEmpty()) return;
    escaped = true;
    QTest::keyClick(Focus(), Qt::Key_Escape);
  });
  TabTo("cmdStartCopy");
  Key(Qt::Key_Return);
  EveryFewMilliseconds(nullptr);
  ASSERT_TRUE(escaped);
  ASSERT_NE(Window(), nullptr) << "a run stopped by Escape leaves the window open";
  EXPECT_EQ(BoxTexts(), Commands{"**E20**\nTerminated."});
  EXPECT_TRUE(OutputFiles().empty());
  EXPECT_FALSE(Control<QWidget>("cmdStartCopy")->isHidden());
  // Idle, Escape ends the session and closes the window.
  Key(Qt::Key_Escape);
  ASSERT_TRUE(WaitUntilClosed());
  EXPECT_EQ(HostCommands().back(), "01 02");
  EXPECT_FALSE(main->isHidden());
  EXPECT_EQ(mouse.events, 0);
}

TEST_F(KeyboardOnly, FlagAndOutputFolderTakeTheFocusAndActOnSpaceAndReturn) {
  ShowMain();
  EXPECT_EQ(context.settings.UiLanguage, 1);
  TabTo("imgFlagUS");
  EXPECT_EQ(FocusRingTarget(main.get()), Focus());
  Key(Qt::Key_Space);
  EXPECT_EQ(context.settings.UiLanguage, 0);
  EXPECT_EQ(FocusName(), "imgFlagJP") << "the focus stays on the flag, now the other one";
  EXPECT_EQ(Child<QPushButton>(*main, "cmdEnd")->text(), "終了");
  Key(Qt::Key_Return);
  EXPECT_EQ(context.settings.UiLanguage, 1);
  EXPECT_EQ(FocusName(), "imgFlagUS");

  Key(Qt::Key_Tab);
  EXPECT_EQ(FocusName(), "lblFileDir");
  Key(Qt::Key_Return);
  FrmSetDir* folder = folders.Current();
  ASSERT_NE(folder, nullptr) << "Return on the folder label opens the folder window";
  ASSERT_TRUE(QTest::qWaitForWindowActive(folder));
  EXPECT_EQ(FocusName(), "cmdOK");
  EXPECT_EQ(FocusRingTarget(folder), Focus());
  Key(Qt::Key_Tab);
  EXPECT_EQ(FocusName(), "cmdExit");
  Key(Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([this]() { return folders.Current() == nullptr; }));
  EXPECT_EQ(mouse.events, 0);
}

}  // namespace
}  // namespace tovrex::testing
