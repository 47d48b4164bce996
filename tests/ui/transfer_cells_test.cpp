// Cells, selection, the free-space test, the information frame and captions.
#include "support/small_tmpfs.h"
#include "transfer/picture_info.h"
#include "transfer_adapter_fixture.h"

namespace tovrex {
namespace {

using testing::TransferFixture;

// Adds nothing to the fixture but the suite's name. The tests press the adapter's buttons and
// cells by direct calls, then read the outcome twice: from the model (CellAt, TotalCopySize,
// FreeDiskSpace) and from the recording view (Visible, Caption, looks, focus, beeps).
class CellModelTest : public TransferFixture {};

TEST_F(CellModelTest, SelectiveLoadListsGreyCellsAndShowsSelectionButtons) {
  // Selective returns with the listing done and the window activated, so all the checks below read
  // its results without a further call.
  TransferWindowAdapter& m = Selective(std::vector<std::int32_t>(25, 3000));
  for (int k = 1; k <= 25; ++k) {
    EXPECT_TRUE(view.Visible(Control::lblP, k)) << k;
    EXPECT_EQ(m.CellAt(CellNumber(k)).state, CellState::Released);
    EXPECT_NE(m.CellAt(CellNumber(k)).copy, CellCopy::Copied);
    EXPECT_EQ(view.Caption(Control::lblP, k), std::to_string(k));
  }
  // Cells beyond the last picture stay hidden; with 25 pictures that is cell 26 up to kCellCount.
  for (int k = 26; k <= kCellCount; ++k) EXPECT_FALSE(view.Visible(Control::lblP, k)) << k;
  EXPECT_TRUE(view.Visible(Control::cmdSelectAll));
  EXPECT_TRUE(view.Visible(Control::cmdCancelAll));
  // With nothing selected there is nothing to start, so the start button stays hidden while both
  // selection buttons show.
  EXPECT_FALSE(view.Visible(Control::cmdStartCopy));
  EXPECT_FALSE(m.TransferBusy());
  EXPECT_EQ(m.DataTimeout(), kListingTimeout);
  EXPECT_EQ(view.Count("show-window"), 1);
  // Activation: main window hidden, folder shown, totals shown.
  EXPECT_FALSE(view.mainShown);
  EXPECT_EQ(view.Caption(Control::lblFileDir), settings.OutputFolder);
  EXPECT_TRUE(view.Visible(Control::fraSpace));
  EXPECT_EQ(view.Caption(Control::lblSpace), "10000000");
  EXPECT_EQ(view.Caption(Control::lblTotSize), "0");
}

// Cells 1 and 2 make 80000, which fits in 100000; cell 3 brings the sum to 110000, so the mark
// falls on cell 3 and not on the cells counted before it.
TEST_F(CellModelTest, RunningSumMarksCellsRedFromTheFirstOverTheLimit) {
  freeSpace = 100000;
  TransferWindowAdapter& m = Selective({40000, 40000, 30000, 1000, 1000});
  m.CellClicked(CellNumber(1));
  m.CellClicked(CellNumber(2));
  // Cleared so that the count below belongs to the third click's scan alone: cells 3, 4 and 5
  // beep, although 4 and 5 are not selected.
  view.beeps = 0;
  m.CellClicked(CellNumber(3));
  EXPECT_EQ(m.CellAt(CellNumber(1)).state, CellState::Chosen);
  EXPECT_EQ(m.CellAt(CellNumber(2)).state, CellState::Chosen);
  EXPECT_EQ(m.CellAt(CellNumber(3)).state, CellState::NoRoom);
  EXPECT_EQ(view.looks[3].colour, CellColour::Red);
  EXPECT_EQ(view.looks[3].filled, true);
  // Cell 3 and every shown cell after it beep once.
  EXPECT_EQ(view.beeps, 3);
  // A red cell still counts in the total shown: 40000 + 40000 + 30000.
  EXPECT_EQ(m.TotalCopySize(), 110000);
  EXPECT_EQ(m.FreeDiskSpace()->freeBytes, 100000);
  // A red cell in the selection does not take the start button away.
  EXPECT_TRUE(view.Visible(Control::cmdStartCopy));
  EXPECT_EQ(view.focus, (ControlRef{Control::cmdStartCopy}));

  // Releasing cell 2 brings cell 3 under the limit again.
  m.CellClicked(CellNumber(2));
  EXPECT_EQ(m.CellAt(CellNumber(2)).state, CellState::Released);
  EXPECT_EQ(m.CellAt(CellNumber(3)).state, CellState::Chosen);
  // 40000 + 30000, without the released cell 2.
  EXPECT_EQ(m.TotalCopySize(), 70000);

  // A red cell clicked turns grey, not cyan.
  m.CellClicked(CellNumber(2));
  // Choosing cell 2 again pushes cell 3 back over the limit. The click below is only a test of a
  // red cell if this holds, hence ASSERT.
  ASSERT_EQ(m.CellAt(CellNumber(3)).state, CellState::NoRoom);
  m.CellClicked(CellNumber(3));
  EXPECT_EQ(m.CellAt(CellNumber(3)).state, CellState::Released);
}

// One picture of 52000 bytes against a given free space: html, free and block go in, total and
// state are what must come out.
struct MarginCase {
  bool html;
  std::int64_t free;
  std::int64_t block;
  std::int32_t total;
  CellState state;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MarginCase; it makes a failing case readable by its inputs.
void PrintTo(const MarginCase& c, std::ostream* os) {
  *os << (c.html ? "html, " : "") << c.free << " free in blocks of " << c.block;
}

// The leading :: is needed: inside tovrex a plain testing names tovrex::testing, where the fixture
// lives, and not GoogleTest's namespace.
class Margin : public TransferFixture, public ::testing::WithParamInterface<MarginCase> {};

// The total shown counts the bytes to copy (and 410 for a page and an entry);
// the test against the free space counts what the file system will take:
// whole blocks, the page, the index page's growth and its new copy, and 400.
TEST_P(Margin, TheFreeSpaceTestCountsWhatTheFilesWillTake) {
  // Both figures have to be set before Selective, whose activation already reads and shows the
  // free space.
  freeSpace = GetParam().free;
  freeSpaceBlock = GetParam().block;
  TransferWindowAdapter& m = Selective({52000}, GetParam().html);
  m.CellClicked(CellNumber(1));
  // The total does not depend on the block size or on whether the picture fits; only the state
  // does.
  EXPECT_EQ(m.TotalCopySize(), GetParam().total);
  EXPECT_EQ(m.CellAt(CellNumber(1)).state, GetParam().state);
}

// The cases come in pairs around the limit, and a need equal to the free space still fits. Without
// a page, 52000 + 400 = 52400 fits exactly and 52399 does not. In blocks, 13 * 4096 = 53248, and
// with 400 more 53648. The refused 52810 is 52000 + 410 + 400: it would pass if the test used the
// 410 of the total shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, Margin,
    ::testing::Values(MarginCase{false, 52400, 1, 52000, CellState::Chosen},  // not over
                      MarginCase{false, 52399, 1, 52000, CellState::NoRoom},
                      // 52000 bytes take 13 blocks of 4096.
                      MarginCase{false, 53648, 4096, 52000, CellState::Chosen},
                      MarginCase{false, 53647, 4096, 52000, CellState::NoRoom},
                      // A page and an entry take more than 410 bytes.
                      MarginCase{true, 53500, 1, 52410, CellState::Chosen},
                      MarginCase{true, 52810, 1, 52410, CellState::NoRoom},
                      // With blocks: picture 13, page 1, index grown 1 and its copy 1.
                      MarginCase{true, 16 * 4096 + 400, 4096, 52410, CellState::Chosen},
                      MarginCase{true, 16 * 4096 + 399, 4096, 52410, CellState::NoRoom}));

TEST_F(CellModelTest, FreeSpaceThatCannotBeLearnedIsUnknownAndMarksNothing) {
  freeSpaceUnknown = true;
  TransferWindowAdapter& m = Selective({40000, 40000});
  m.SelectAllClicked();
  // Unknown is an empty optional, not zero bytes; a zero would turn every chosen cell red.
  EXPECT_FALSE(m.FreeDiskSpace().has_value());
  EXPECT_EQ(view.Caption(Control::lblSpace), "unknown");
  EXPECT_EQ(m.CellAt(CellNumber(1)).state, CellState::Chosen);
  EXPECT_EQ(m.CellAt(CellNumber(2)).state, CellState::Chosen);
  EXPECT_EQ(view.beeps, 0);
  // The run goes ahead.
  m.StartCopyClicked();
  EXPECT_EQ(m.CellAt(CellNumber(1)).copy, CellCopy::Copied);
  EXPECT_EQ(m.CellAt(CellNumber(2)).copy, CellCopy::Copied);
  EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "skipped 1 no-room"), 0);
}

// Uses a real volume of 262144 bytes in place of the fixture's figure, so the numbers below come
// from the file system itself.
TEST_F(CellModelTest, FreeSpaceIsThatOfTheOutputFoldersVolume) {
  testing::SmallTmpfs disk(256 * 1024);
  // Not every machine lets a test mount a volume; there the test is skipped with the reason and
  // does not fail.
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  realFreeSpace = true;
  settings.OutputFolder = disk.Path();
  TransferWindowAdapter& m = Selective({100000, 100000, 100000});
  EXPECT_EQ(m.FreeDiskSpace()->freeBytes, 256 * 1024);
  m.SelectAllClicked();
  // Each picture of 100000 bytes takes 25 blocks of 4096, that is 102400. Two need 204800 and fit
  // in 262144; a third would need 307200.
  EXPECT_EQ(m.CellAt(CellNumber(2)).state, CellState::Chosen);
  EXPECT_EQ(m.CellAt(CellNumber(3)).state, CellState::NoRoom);
  // Copying fills the volume: the next totals see less room.
  m.CellClicked(CellNumber(3));
  // Cell 3 was released just before, so the run copies cells 1 and 2 only and leaves 262144 -
  // 204800 = 57344 bytes.
  m.StartCopyClicked();
  EXPECT_EQ(view.Caption(Control::lblSpace), std::to_string(256 * 1024 - 2 * 102400));
  // A folder that does not exist counts with the volume above it.
  settings.OutputFolder = disk.Path() + "/not/yet";
  // Activation is the step that looks at the changed folder setting and learns its free space
  // anew.
  m.Activated();
  EXPECT_EQ(m.FreeDiskSpace()->freeBytes, 256 * 1024 - 2 * 102400);
}

TEST_F(CellModelTest, ShowPictureInfoCutsTheSixValues) {
  TransferWindowAdapter& m = Selective({5000, 52000});
  m.CellClicked(CellNumber(2));
  EXPECT_TRUE(view.Visible(Control::fraInfo));
  EXPECT_EQ(view.Caption(Control::fraInfo), "#2");
  // The values are compared untrimmed: the speed keeps its two trailing blanks.
  const std::vector<std::string> expected{"97/05/23", "14:07:41", "STD",
                                          "1/60  ",   "OFF",      "52000 byte"};
  // The info labels are indexed from 0, unlike the cells, which count from 1.
  for (int j = 0; j < 6; ++j) EXPECT_EQ(view.Caption(Control::lblInfo, j), expected[j]) << j;
  // The last click leaves nothing selected: the frame goes, the focus moves to cancel.
  m.CellClicked(CellNumber(2));
  EXPECT_FALSE(view.Visible(Control::fraInfo));
  EXPECT_FALSE(view.Visible(Control::cmdStartCopy));
  EXPECT_EQ(view.focus, (ControlRef{Control::cmdCancel}));
}

TEST_F(CellModelTest, PictureInfoOfAnUndecodedTextIsEmptyNotACrash) {
  // Only the number is set, so the text the first five values are cut from is empty; the size, a
  // number of its own, still gives "0 byte".
  Picture undecoded;
  undecoded.number = 4;
  const auto values = PictureInfoValues(undecoded);
  for (int j = 0; j < 5; ++j) EXPECT_EQ(values[j], "");
  EXPECT_EQ(values[5], "0 byte");
}

TEST_F(CellModelTest, SelectAllAndReleaseAll) {
  TransferWindowAdapter& m = Selective({1000, 2000, 3000});
  m.SelectAllClicked();
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(m.CellAt(CellNumber(k)).state, CellState::Chosen);
  EXPECT_EQ(m.TotalCopySize(), 6000);
  EXPECT_TRUE(view.Visible(Control::cmdStartCopy));
  EXPECT_EQ(view.focus, (ControlRef{Control::cmdStartCopy}));
  m.ReleaseAllClicked();
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(m.CellAt(CellNumber(k)).state, CellState::Released);
  EXPECT_EQ(m.TotalCopySize(), 0);
  EXPECT_FALSE(view.Visible(Control::cmdStartCopy));
  // The start button has just been hidden, so the focus has to move to a button that is still
  // there.
  EXPECT_EQ(view.focus, (ControlRef{Control::cmdCancel}));
}

TEST_F(CellModelTest, CopiedCellsKeepTheirLookAndDoNotCount) {
  TransferWindowAdapter& m = Selective({1000, 2000, 3000});
  m.CellClicked(CellNumber(2));
  m.StartCopyClicked();
  ASSERT_EQ(m.CellAt(CellNumber(2)).copy, CellCopy::Copied);
  // The lost background is what tells a copied cell from a pending one on the screen.
  EXPECT_EQ(view.looks[2].filled, false);
  // Select all makes only the pending cells cyan.
  m.SelectAllClicked();
  EXPECT_EQ(m.CellAt(CellNumber(1)).state, CellState::Chosen);
  // Copied is kept in the cell's copy field, apart from its state, which is back to Released after
  // the run.
  EXPECT_EQ(m.CellAt(CellNumber(2)).state, CellState::Released);
  // 1000 + 3000; the copied 2000 is left out.
  EXPECT_EQ(m.TotalCopySize(), 4000);
  // A click on the copied cell turns its attribute cyan; it is still drawn
  // without background and not counted.
  m.ReleaseAllClicked();
  m.CellClicked(CellNumber(2));
  EXPECT_EQ(m.CellAt(CellNumber(2)).state, CellState::Chosen);
  EXPECT_EQ(view.looks[2].filled, false);
  // The sum looks at the copy field as well as the state: a Chosen cell that is already copied
  // adds nothing.
  EXPECT_EQ(m.TotalCopySize(), 0);
}

TEST_F(CellModelTest, ClicksDuringTheListingChangeNothing) {
  AddPictures({1000, 2000, 3000});
  TransferWindowAdapter& m = Make(1);
  // Events can run through the view and through the pump, so both get clicks. The hooks must be in
  // place before Load, which is why the adapter comes from Make and not from Selective.
  view.onPump = [&](int) {
    m.CellClicked(CellNumber(1));
    m.SelectAllClicked();
    m.FolderLabelClicked();
  };
  pump.OnPump([&](int) {
    m.CellClicked(CellNumber(1));
    m.FolderLabelClicked();
  });
  // The listing runs inside this call, and the hooks above fire from within it.
  m.Load();
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(m.CellAt(CellNumber(k)).state, CellState::Released);
  EXPECT_EQ(view.Count("open-folder"), 0);
}

TEST_F(CellModelTest, FolderLabelOpensTheFolderWindowWhenIdle) {
  TransferWindowAdapter& m = Selective({1000});
  m.FolderLabelClicked();
  EXPECT_EQ(view.Count("open-folder"), 1);
  // The folder window changed the folder; coming back shows it.
  settings.OutputFolder = "/somewhere/else";
  m.Activated();
  EXPECT_EQ(view.Caption(Control::lblFileDir), "/somewhere/else");
}

TEST_F(CellModelTest, NestedTotalsEachComputeTheirOwnSum) {
  freeSpace = 100000;
  TransferWindowAdapter& m = Selective({40000, 40000, 30000});
  m.CellClicked(CellNumber(1));
  // While the scan of this click lets events run, another click arrives.
  bool clicked = false;
  // The flag is set before the nested click, since that click scans and lets events run too;
  // otherwise it would enter this hook again and keep toggling cell 2.
  view.onPump = [&](int) {
    if (!clicked) {
      clicked = true;
      m.CellClicked(CellNumber(2));
    }
  };
  m.CellClicked(CellNumber(3));
  // The hook refers to locals of this test, so it is taken out before they go.
  view.onPump = nullptr;
  // The outer call finished last; its sum counted cell 2 once the nested click
  // had selected it: 40000 + 40000 + 30000.
  EXPECT_EQ(m.TotalCopySize(), 110000);
  EXPECT_EQ(m.CellAt(CellNumber(3)).state, CellState::NoRoom);
}

// A control's caption in one language, 0 for Japanese and 1 for English; index picks one label of
// a group such as lblC and is 0 for single controls.
struct CaptionCase {
  int language;
  Control control;
  int index;
  std::string caption;
};

// The quotes make leading and trailing blanks visible, as in "  Dir.> ".
void PrintTo(const CaptionCase& c, std::ostream* os) {
  *os << "language " << c.language << ", control " << static_cast<int>(c.control) << " " << c.index
      << ": \"" << c.caption << "\"";
}
class Captions : public TransferFixture, public ::testing::WithParamInterface<CaptionCase> {};

// The language must be set before Load, which fills in the captions; no picture and no activation
// is needed.
TEST_P(Captions, BothLanguages) {
  settings.UiLanguage = static_cast<std::int16_t>(GetParam().language);
  Make(0).Load();
  EXPECT_EQ(view.Caption(GetParam().control, GetParam().index), GetParam().caption);
}

// Captions are compared exactly, so blanks count, and half-width kana such as ｻｲｽﾞ differ from
// their full-width forms.
INSTANTIATE_TEST_SUITE_P(
    Table, Captions,
    ::testing::Values(
        CaptionCase{1, Control::Window, 0, "DSC-F1 Data Read"},
        CaptionCase{0, Control::Window, 0, "DSC-F1 データ読込み"},
        CaptionCase{1, Control::lblDirc, 0, "  Dir.> "},
        CaptionCase{0, Control::lblDirc, 0, "出力先> "},
        CaptionCase{1, Control::fraCyber, 0, "Status"},
        CaptionCase{0, Control::fraCyber, 0, "読込み状況"},
        CaptionCase{1, Control::fraSpace, 0, "Disk Space(byte)"},
        CaptionCase{0, Control::fraSpace, 0, "ディスク容量(byte)"},
        CaptionCase{1, Control::cmdCancel, 0, "Cancel"},
        CaptionCase{0, Control::cmdCancel, 0, "中止"},
        CaptionCase{1, Control::cmdStartCopy, 0, "GO!"},
        CaptionCase{0, Control::cmdStartCopy, 0, "コピー開始"},
        CaptionCase{1, Control::lblC, 0, "ShotDate"}, CaptionCase{0, Control::lblC, 0, "撮影日"},
        CaptionCase{1, Control::lblC, 1, "Time"}, CaptionCase{0, Control::lblC, 1, "時間"},
        CaptionCase{1, Control::lblC, 2, "Quality"}, CaptionCase{0, Control::lblC, 2, "品質"},
        CaptionCase{1, Control::lblC, 3, "Speed"}, CaptionCase{0, Control::lblC, 3, "ｼｬｯﾀｰ"},
        CaptionCase{1, Control::lblC, 4, "Flash"}, CaptionCase{0, Control::lblC, 4, "ﾌﾗｯｼｭ"},
        CaptionCase{1, Control::lblC, 5, "Size"}, CaptionCase{0, Control::lblC, 5, "ｻｲｽﾞ"},
        CaptionCase{1, Control::lblC2, 0, "Free"}, CaptionCase{0, Control::lblC2, 0, "空き"},
        CaptionCase{1, Control::lblC3, 0, "Tot.Size"},
        CaptionCase{0, Control::lblC3, 0, "ｺﾋﾟｰｻｲｽﾞ"},
        CaptionCase{1, Control::cmdSelectAll, 0, "Select All"},
        CaptionCase{0, Control::cmdSelectAll, 0, "全て選択"},
        CaptionCase{1, Control::cmdCancelAll, 0, "Release All"},
        CaptionCase{0, Control::cmdCancelAll, 0, "全て解除"}));

}  // namespace
}  // namespace tovrex

namespace tovrex {
namespace {

using testing::TransferFixture;

// Pictures the output folder already holds, in the window.
class AlreadyThereWindow : public TransferFixture {};

TEST_F(AlreadyThereWindow, FullCopyPassesOverMarkedCellsAndFinishes) {
  // Leaves both pictures in the folder and in the camera, so only picture 3, added below, is new
  // to the next window.
  CopyEverythingOnce({3000, 4000});
  const std::size_t files = Files().size();
  camera.AddPicture(3, testing::MakeCameraFile(5000, 3));
  // The 0 makes a full copy, which waits after Load and activation until TimerTick starts it; the
  // calls keep the order of the real window.
  TransferWindowAdapter& m = Make(0);
  m.Load();
  m.Activated();
  m.TimerTick();
  // Only the new picture is copied; the run still counts as complete.
  EXPECT_EQ(Files().size(), files + 1);
  EXPECT_FALSE(view.marks[1].empty());
  EXPECT_FALSE(view.marks[2].empty());
  EXPECT_TRUE(view.marks[3].empty());
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Finished!"});
  EXPECT_TRUE(m.Closed());
}

TEST_F(AlreadyThereWindow, SelectiveCopyListsMarkedCellsReleasedAndCopiesThemWhenChosen) {
  CopyEverythingOnce({3000, 4000});
  const std::size_t files = Files().size();
  // The 1 makes a selective copy. Load and Activated are called by hand because the camera already
  // holds its pictures.
  TransferWindowAdapter& m = Make(1);
  m.Load();
  m.Activated();
  EXPECT_EQ(m.CellAt(CellNumber(1)).state, CellState::Released);
  EXPECT_FALSE(view.marks[1].empty());
  // Select All leaves what the folder holds; a click chooses it all the same.
  m.SelectAllClicked();
  EXPECT_EQ(m.CellAt(CellNumber(2)).state, CellState::Released);
  EXPECT_EQ(m.TotalCopySize(), 0);
  m.CellClicked(CellNumber(2));
  // Unlike a cell copied in this window, a marked cell that is clicked does count.
  EXPECT_EQ(m.TotalCopySize(), 4000);
  m.StartCopyClicked();
  // The second copy of picture 2 comes as a further file; the one already there is not replaced.
  EXPECT_EQ(Files().size(), files + 1);
  EXPECT_EQ(m.CellAt(CellNumber(2)).copy, CellCopy::Copied);
  // Drawn as copied now, without the mark.
  EXPECT_TRUE(view.marks[2].empty());
  EXPECT_FALSE(view.looks[2].filled);
}

TEST_F(AlreadyThereWindow, AnotherFolderIsLookedAtAgain) {
  CopyEverythingOnce({3000});
  TransferWindowAdapter& m = Make(1);
  m.Load();
  m.Activated();
  // Without a mark to begin with, the check for its absence below would prove nothing.
  ASSERT_FALSE(view.marks[1].empty());
  const std::filesystem::path other = folder / "other";
  std::filesystem::create_directories(other);
  settings.OutputFolder = other.string();
  m.Activated();
  EXPECT_TRUE(view.marks[1].empty());
  // The file remembered for the cell goes with the mark, so nothing still points into the former
  // folder.
  EXPECT_TRUE(m.CellAt(CellNumber(1)).file.empty());
}

}  // namespace
}  // namespace tovrex
