// The selective copy in the real transfer window: the listing while the
// window loads, cell clicks, select all and release all, the free-space test,
// runs that leave pictures and the run that copies the last of them.

#include <QGroupBox>
#include <QTest>
#include <fstream>
#include <sstream>

#include "transfer_test_fixture.h"
#include "ui/main/folder_list.h"
#include "ui/main/frm_set_dir.h"

namespace tovrex::testing {
namespace {

using Commands = std::vector<std::string>;

class SelectiveCopyWindow : public TransferWindowTest {
 protected:
  // Opens the window for a selective copy; the listing runs inside the click.
  void OpenSelective() {
    ClickMain("cmdSelCopy");
    ASSERT_NE(Window(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
    ASSERT_TRUE(QTest::qWaitFor([this]() { return main->isHidden(); }));
  }
  QString Text(const char* name) const {
    if (auto* button = Control<QPushButton>(name)) return button->text();
    return {};
  }
  QString LabelText(const char* name) const {
    if (auto* label = Control<QLabel>(name)) return label->text();
    return {};
  }
  bool Shown(const char* name) const {
    const QWidget* w = Control<QWidget>(name);
    return w != nullptr && !w->isHidden();
  }
};

TEST_F(SelectiveCopyWindow, ThreeCellsThenTheRestInJapanese) {
  context.settings.UiLanguage = 0;
  StartCamera({"--pictures", "5", "--picture-size", "5000"});
  OpenSelective();

  // Listed: five grey cells, the selection buttons, no start button yet.
  for (int k = 1; k <= 5; ++k) {
    EXPECT_FALSE(Cell(k)->isHidden()) << k;
    EXPECT_EQ(LookOf(k), kGreyFilled) << k;
  }
  EXPECT_TRUE(Cell(6)->isHidden());
  EXPECT_TRUE(Shown("cmdSelectAll"));
  EXPECT_TRUE(Shown("cmdCancelAll"));
  EXPECT_FALSE(Shown("cmdStartCopy"));
  EXPECT_EQ(LabelText("lblTotSize"), "0");

  for (int k = 1; k <= 3; ++k) ClickCell(k);
  EXPECT_EQ(LookOf(3), kCyanFilled);
  EXPECT_TRUE(Shown("cmdStartCopy"));
  EXPECT_TRUE(Control<QPushButton>("cmdStartCopy")->hasFocus());
  EXPECT_TRUE(Shown("fraInfo"));
  EXPECT_EQ(Control<QGroupBox>("fraInfo")->title(), "#3");
  EXPECT_EQ(LabelText("lblInfo_5"), "5000 byte");
  EXPECT_EQ(LabelText("lblTotSize"), "15000");

  Click("cmdStartCopy");
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(BoxTexts(), Commands{"選択されたページの読込みは終わりました"});
  EXPECT_EQ(test.boxes.Boxes()[0].icon, QMessageBox::Information);
  EXPECT_EQ(Text("cmdCancel"), "終了");
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(LookOf(k), (CellLook{CellColour::Grey, false})) << k;
  EXPECT_EQ(LookOf(4), kGreyFilled);
  EXPECT_FALSE(Shown("cmdStartCopy"));
  EXPECT_TRUE(Shown("cmdSelectAll"));
  EXPECT_TRUE(Shown("cmdCancelAll"));
  EXPECT_EQ(OutputFiles().size(), 3u);
  EXPECT_EQ(PicturesOpened(emulator->HostFrames()), (std::vector<int>{1, 2, 3, 4, 5, 1, 2, 3}));
  EXPECT_TRUE(port.Port().IsOpen());
  EXPECT_TRUE(main->isHidden());

  // Select all takes the pending cells only; the copied ones stay as drawn.
  Click("cmdSelectAll");
  EXPECT_EQ(LookOf(1), (CellLook{CellColour::Grey, false}));
  EXPECT_EQ(LookOf(4), kCyanFilled);
  EXPECT_EQ(LookOf(5), kCyanFilled);
  EXPECT_EQ(LabelText("lblTotSize"), "10000");
  Click("cmdStartCopy");
  ASSERT_TRUE(WaitUntilClosed(std::chrono::seconds(5)));
  EXPECT_EQ(BoxTexts(), (Commands{"選択されたページの読込みは終わりました", "すべて読み込み終了"}));
  EXPECT_EQ(OutputFiles().size(), 5u);
  const Commands commands = HostCommands();
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(Commands(commands.end() - 2, commands.end()), (Commands{"02 0B", "01 02"}));
  EXPECT_FALSE(port.Port().IsOpen());
  EXPECT_FALSE(main->isHidden());
}

TEST_F(SelectiveCopyWindow, ReleaseAllHidesTheStartButton) {
  StartCamera({"--pictures", "3", "--picture-size", "5000"});
  OpenSelective();
  Click("cmdSelectAll");
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(LookOf(k), kCyanFilled) << k;
  EXPECT_TRUE(Shown("cmdStartCopy"));
  Click("cmdCancelAll");
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(LookOf(k), kGreyFilled) << k;
  EXPECT_FALSE(Shown("cmdStartCopy"));
  EXPECT_TRUE(Control<QPushButton>("cmdCancel")->hasFocus());
  EXPECT_EQ(LabelText("lblTotSize"), "0");
  // A click on a red or cyan cell greys it; a second click selects it again.
  ClickCell(2);
  EXPECT_EQ(LookOf(2), kCyanFilled);
  ClickCell(2);
  EXPECT_EQ(LookOf(2), kGreyFilled);
  EXPECT_FALSE(Shown("fraInfo"));
}

TEST_F(SelectiveCopyWindow, RedCellIsLeftOutOfTheRun) {
  // 15000 bytes of room that the copied pictures use up.
  context.freeSpace = [this](const std::string&) {
    return std::optional<FreeSpace>(FreeSpace{15000 - static_cast<std::int64_t>(OutputBytes()), 1});
  };
  StartCamera({"--pictures", "4", "--picture-size", "5000"});
  OpenSelective();
  ClickCell(1);
  ClickCell(2);
  const int beepsBefore = test.beeper.beeps;
  ClickCell(3);
  // 15000 + 400 does not fit: cell 3 turns red, cells 3 and 4 beep.
  EXPECT_EQ(LookOf(3), kRedFilled);
  EXPECT_EQ(test.beeper.beeps - beepsBefore, 2);
  EXPECT_EQ(LabelText("lblSpace"), "15000");

  Click("cmdStartCopy");
  EXPECT_EQ(BoxTexts(), Commands{"Finished!"});
  EXPECT_EQ(PicturesOpened(emulator->HostFrames()), (std::vector<int>{1, 2, 3, 4, 1, 2}));
  EXPECT_EQ(OutputFiles().size(), 2u);
  EXPECT_EQ(LookOf(3), kRedFilled);
  EXPECT_EQ(LookOf(4), kGreyFilled);
  EXPECT_EQ(Text("cmdCancel"), "Exit");
  EXPECT_EQ(LabelText("lblSpace"), "5000");
}

// A run that saved nothing adds no separator: the index stays as it was.
TEST_F(SelectiveCopyWindow, HtmlRunFailingOnItsFirstPictureLeavesTheIndexAsItWas) {
  context.settings.HtmlOption = 1;
  const std::string before = std::string("<HTML>\r\n<BODY>\r\n</BODY>\r\n</HTML>\r\n");
  std::ofstream(outFolder / "DSCINDEX.htm", std::ios::binary) << before;
  StartCamera({"--pictures", "2", "--picture-size", "4000", "--wrong-length=1"});
  OpenSelective();
  ClickCell(1);
  Click("cmdStartCopy");
  EXPECT_EQ(BoxTexts(), Commands{"**E20**\nInvalid data length."});
  std::ifstream index(outFolder / "DSCINDEX.htm", std::ios::binary);
  ASSERT_TRUE(index.good());
  std::ostringstream text;
  text << index.rdbuf();
  EXPECT_EQ(text.str(), before);
  // A failed run leaves the window with the start button and the failed cell.
  EXPECT_TRUE(Shown("cmdStartCopy"));
  EXPECT_FALSE(Shown("lblOutFile"));
  EXPECT_FALSE(Shown("lblStatus"));
  EXPECT_TRUE(Shown("fraInfo"));
  EXPECT_EQ(LookOf(1), kCyanFilled);
  EXPECT_EQ(HostCommands().back(), "02 0B");
  EXPECT_TRUE(port.Port().IsOpen());
}

TEST_F(SelectiveCopyWindow, ListingFailureWhileLoadingClosesTheWindow) {
  StartCamera({"--pictures", "2", "--bad-checksum=identify"});
  ClickMain("cmdSelCopy");
  EXPECT_EQ(BoxTexts(), Commands{"**E20**\nCheck-sum error."});
  ASSERT_TRUE(WaitUntilClosed(std::chrono::seconds(5)));
  // Disconnect alone ends the session; the failure is no E03 of the main window.
  EXPECT_EQ(HostCommands().back(), "01 02");
  EXPECT_EQ(HostCommands()[HostCommands().size() - 2], "01 01");
  EXPECT_FALSE(port.Port().IsOpen());
  EXPECT_FALSE(main->isHidden());
  EXPECT_TRUE(test.programEnds.empty());
}

TEST_F(SelectiveCopyWindow, UnexpectedFailureWhileLoadingEndsTheProgram) {
  // The first box of the load step (the listing's failure) runs out of memory.
  int shown = 0;
  test.sink.SetAnswerer([&](QMessageBox& box) -> QMessageBox::StandardButton {
    if (shown++ == 0) throw std::bad_alloc();
    test.boxes.Clear();
    EXPECT_EQ(box.text().toStdString(), "Form Load ERR (7)");
    EXPECT_EQ(box.icon(), QMessageBox::Critical);
    EXPECT_EQ(box.windowTitle().toStdString(), "TOVREX");
    return QMessageBox::Ok;
  });
  StartCamera({"--pictures", "2", "--bad-checksum=identify"});
  ClickMain("cmdSelCopy");
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(test.programEnds, std::vector<int>{kTransferLoadFailureExit});
  ASSERT_NE(Window(), nullptr);
  EXPECT_TRUE(Window()->isHidden());
}

TEST_F(SelectiveCopyWindow, FolderLabelOpensTheFolderWindowAndActivationShowsTheNewFolder) {
  const fs::path other = fs::path(test.Folder()) / "other";
  fs::create_directories(other);
  context.freeSpace = [other](const std::string& folder) {
    return std::optional<FreeSpace>(
        FreeSpace{folder.find("other") != std::string::npos ? 111111 : 222222, 1});
  };
  StartCamera({"--pictures", "2"});
  OpenSelective();
  EXPECT_EQ(LabelText("lblSpace"), "222222");
  Click("lblFileDir");
  FrmSetDir* folderWindow = folders.Current();
  ASSERT_NE(folderWindow, nullptr);
  EXPECT_TRUE(QTest::qWaitForWindowActive(folderWindow));
  ASSERT_EQ(Child<FolderList>(*folderWindow, "DirOut")->SetPath(QString::fromStdString(other)), 0);
  ClickOn(Child<QWidget>(*folderWindow, "cmdOK"));
  // The transfer window is active again and shows the chosen folder.
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
  EXPECT_TRUE(QTest::qWaitFor([this]() { return LabelText("lblSpace") == "111111"; }));
  EXPECT_NE(LabelText("lblFileDir").toStdString().find("other"), std::string::npos);
  EXPECT_EQ(LabelText("lblFileDir").toStdString(), context.settings.OutputFolder);
  EXPECT_TRUE(main->isHidden());
}

TEST_F(SelectiveCopyWindow, CancelWhileIdleAndClosingTheWindowEndTheSession) {
  for (const bool titleBar : {false, true}) {
    SCOPED_TRACE(titleBar ? "title bar" : "cmdCancel");
    if (!emulator) StartCamera({"--pictures", "2"});
    OpenSelective();
    const std::size_t listed = emulator->HostFrames().size();
    if (titleBar) {
      Window()->close();
    } else {
      Click("cmdCancel");
    }
    ASSERT_TRUE(WaitUntilClosed(std::chrono::seconds(5)));
    // Disconnect alone, after the frames of the listing.
    const Commands commands = HostCommands();
    EXPECT_EQ(Commands(commands.begin() + static_cast<std::ptrdiff_t>(listed), commands.end()),
              Commands{"01 02"});
    EXPECT_FALSE(port.Port().IsOpen());
    EXPECT_FALSE(main->isHidden());
    ShowAndActivate(*main);
  }
}

}  // namespace
}  // namespace tovrex::testing
