// The output-folder window frmSetDir, run for real on the offscreen platform.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <memory>

#include "support/read_only_folder.h"
#include "support/small_tmpfs.h"
#include "ui/common/colours.h"
#include "ui/common/fitted_number.h"
#include "ui/main/drive_list.h"
#include "ui/main/folder_list.h"
#include "ui/main/folder_window_layout.h"
#include "ui/main/folder_windows.h"
#include "ui/main/free_space_levels.h"
#include "ui/main/frm_set_dir.h"
#include "window_test_support.h"

namespace tovrex {
namespace {

using testing::Child;
using testing::ClickOn;
using testing::ExpectTwips;

// The two units differ, so a coordinate built from the wrong one shows up: 2200 can be read as 22
// W, and a top of 500 as 2.5 H. ExpectTwips takes left, top, width and height.
TEST(FolderWindowLayout, PositionsForRoundUnits) {
  // W = 100, H = 200, the drive list 300 high.
  const FolderWindowGeometry g = LayoutFolderWindowGeometry(100, 200, 300);
  ExpectTwips(g.lbl1, {100, 100, 800, 200});
  ExpectTwips(g.lblOut, {900, 100, 4500, 200});
  ExpectTwips(g.DrvOut, {900, 500, 900, 300});
  ExpectTwips(g.DirOut, {2200, 500, 3200, 2800});  // 22 W to 54 W
  ExpectTwips(g.fraSpace, {100, 1900, 1900, 1400});
  // The frame and the folder list must end on the same line: 1900 + 1400 and 500 + 2800 both give
  // 3300.
  EXPECT_DOUBLE_EQ(g.fraSpace.bottom(), g.DirOut.bottom());
  // Positions from lbl2 to lbl5 count from the corner of fraSpace, not of the window: measured
  // from the window, lbl3[0] (1000 to 1600 across, 580 to 780 down) would lie on DrvOut. Inside
  // the 1900 by 1400 frame they fit.
  ExpectTwips(g.lbl2, {100, 300, 1200, 200});
  ExpectTwips(g.lbl5, {1330, 300, 400, 200});
  // The three rows of the estimate are 240 apart, 1.2 H, so labels 200 high leave a gap of 40. The
  // last row ends at 1260, still inside the frame's 1400.
  ExpectTwips(g.lbl4[0], {600, 580, 400, 200});
  ExpectTwips(g.lbl3[0], {1000, 580, 600, 200});
  ExpectTwips(g.lbl4[1], {600, 820, 400, 200});
  ExpectTwips(g.lbl3[1], {1000, 820, 600, 200});
  ExpectTwips(g.lbl4[2], {600, 1060, 400, 200});
  ExpectTwips(g.lbl3[2], {1000, 1060, 600, 200});
  ExpectTwips(g.cmdExit, {300, 3500, 1000, 600});
  ExpectTwips(g.cmdOK, {4200, 3500, 1000, 600});
  EXPECT_DOUBLE_EQ(g.windowWidth, 5700);
  EXPECT_DOUBLE_EQ(g.windowHeight, 4500);
}

// Repeats the main figures with other units, so that a layout with constants fitted to 100 and 200
// fails. The drive list is 0.9 H high here and 1.5 H above, yet the totals keep the same
// multiples: its height must not move the frame, the buttons or the window's edge.
TEST(FolderWindowLayout, TotalsInUnitsOfWAndH) {
  for (const auto& [W, H] : {std::pair{105.0, 240.0}, std::pair{120.0, 210.0}}) {
    const FolderWindowGeometry g = LayoutFolderWindowGeometry(W, H, 0.9 * H);
    // The products are not exact in binary floating point (22.5 H, 0.9 H), hence a tiny tolerance
    // instead of equality.
    EXPECT_NEAR(g.windowWidth, 57 * W, 1e-9);
    EXPECT_NEAR(g.windowHeight, 22.5 * H, 1e-9);
    EXPECT_NEAR(g.DirOut.left, 22 * W, 1e-9);
    EXPECT_NEAR(g.DirOut.right(), 54 * W, 1e-9);
    EXPECT_NEAR(g.fraSpace.top, 9.5 * H, 1e-9);
    EXPECT_NEAR(g.cmdExit.top, 17.5 * H, 1e-9);
    EXPECT_NEAR(g.cmdOK.top, 17.5 * H, 1e-9);
  }
}

// The last argument is the number of shortening steps, 0 meaning all digits. Bytes are divided by
// 1024 a step, counts by 1000: 77309411328 is 72 times 1024 cubed, while 2359296 becomes 2359k and
// then 2.4M. One decimal is kept for 72.0 and 2.4, none for 909 or 2359.
TEST(FolderFreeSpace, ShortenedForms) {
  EXPECT_EQ(ShortenedNumber(77'309'411'328, NumberKind::ByteSize, 0), "77309411328");
  EXPECT_EQ(ShortenedNumber(77'309'411'328, NumberKind::ByteSize, 3), "72.0 GB");
  EXPECT_EQ(ShortenedNumber(1'000'000'000'000'000, NumberKind::ByteSize, 4), "909 TB");
  EXPECT_EQ(ShortenedNumber(2'359'296, NumberKind::Count, 1), "2359k");
  EXPECT_EQ(ShortenedNumber(2'359'296, NumberKind::Count, 2), "2.4M");
}

// Plain C++ division cuts towards zero and would give 0 for -1 and -1 for -32769. The expected -1
// and -2 need a real floor, so a negative amount never looks like room for zero pictures.
TEST(FolderFreeSpace, CountsRoundTowardsMinusInfinity) {
  EXPECT_EQ(PicturesThatFit(100000, 32768), 3);
  EXPECT_EQ(PicturesThatFit(-1, 32768), -1);
  EXPECT_EQ(PicturesThatFit(-32768, 32768), -1);
  EXPECT_EQ(PicturesThatFit(-32769, 32768), -2);
  EXPECT_EQ(PicturesThatFit(2147483647, 32768), 65535);
}

// Opens the window on a test context that each test may change first. What the window reads while
// opening, such as the settings and the free-space function, must therefore be set before Open is
// called.
class FolderWindow : public ::testing::Test {
 protected:
  // Passes no parent window. If the window is still open, the same one comes back, so a test that
  // wants a fresh one must close the old one first.
  FrmSetDir& Open() {
    window = folders.Open(nullptr);
    return *window;
  }
  // Makes a folder below the test's own and returns its path without a final separator. Missing
  // parents are made too, so "inner/alpha" also creates "inner". t.Folder() already ends in a
  // separator, which is why the name is simply appended.
  std::string Sub(const std::string& name) {
    const std::string path = t.Folder() + name;
    EXPECT_TRUE(QDir().mkpath(QString::fromStdString(path)));
    return path;
  }

  // The order of these members matters: folders is built from t.context, so t has to be
  // constructed before it and destroyed after it.
  testing::WindowTestContext t;
  FolderWindows folders{t.context};
  FrmSetDir* window = nullptr;
};

// One amount of free space with the level colour and the picture counts it must give. The counts
// are whole divisions by 32768 for ECN, 65536 for STD and 131072 for FIN: 2000000 bytes give 61,
// 30 and 15.
struct SpaceCase {
  std::int64_t free;
  const char* colour;  // red, yellow, normal
  int ecn, std, fin;
};

// GoogleTest finds this through the namespace of SpaceCase and uses it to name the failing case;
// without it the parameter would be printed as raw bytes.
void PrintTo(const SpaceCase& c, std::ostream* os) { *os << c.free << " bytes free, " << c.colour; }
class FolderWindowSpace : public FolderWindow, public ::testing::WithParamInterface<SpaceCase> {};

TEST_P(FolderWindowSpace, FreeBytesTheirLevelAndThePicturesThatFit) {
  const SpaceCase& c = GetParam();
  std::vector<std::string> asked;
  // Replaced before Open because the window asks for the free space while it opens. The folders
  // asked about are kept, to compare the last one with the folder on show.
  t.context.freeSpace = [&](const std::string& folder) {
    asked.push_back(folder);
    return std::optional<FreeSpace>(FreeSpace{c.free, 1});
  };
  FrmSetDir& w = Open();
  auto* free = Child<QLabel>(w, "lbl2");
  EXPECT_EQ(free->text(), QString::number(c.free));
  // The mask leaves out the vertical flags, which may be set as well and would make a plain
  // comparison fail.
  EXPECT_EQ(free->alignment() & Qt::AlignRight, Qt::AlignRight);
  EXPECT_EQ(Child<QLabel>(w, "lbl3_1")->text(), QString::number(c.ecn));
  EXPECT_EQ(Child<QLabel>(w, "lbl3_2")->text(), QString::number(c.std));
  EXPECT_EQ(Child<QLabel>(w, "lbl3_3")->text(), QString::number(c.fin));
  const QColor expected = std::string(c.colour) == "red"      ? QColor(255, 0, 0)
                          : std::string(c.colour) == "yellow" ? QColor(255, 255, 0)
                                                              : SystemWindowBackground();
  // A label paints its palette's window colour only when it fills its background, so the colour
  // check below means nothing unless this holds.
  EXPECT_TRUE(free->autoFillBackground());
  EXPECT_EQ(free->palette().color(QPalette::Window), expected);
  // The free space is that of the folder shown.
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(QString::fromStdString(asked.back()), Child<FolderList>(w, "DirOut")->Path());
}

// The pairs on either side of a limit fix the levels: 131071 is red and 131072 yellow, the size of
// one FIN picture; 3538943 is yellow and 3538944 normal, the size of 27. Zero and the largest
// 32-bit number cover the ends.
INSTANTIATE_TEST_SUITE_P(
    Levels, FolderWindowSpace,
    ::testing::Values(SpaceCase{100000, "red", 3, 1, 0}, SpaceCase{2000000, "yellow", 61, 30, 15},
                      SpaceCase{131071, "red", 3, 1, 0}, SpaceCase{131072, "yellow", 4, 2, 1},
                      SpaceCase{3538943, "yellow", 107, 53, 26},
                      SpaceCase{3538944, "normal", 108, 54, 27}, SpaceCase{0, "red", 0, 0, 0},
                      SpaceCase{2147483647, "normal", 65535, 32767, 16383}));

TEST_F(FolderWindow, FreeSpaceOfTodaysDisksIsShownInFullOrShortenedToFit) {
  std::int64_t free = 77'309'411'328;  // 72 GB: all digits fit the label
  t.context.freeSpace = [&](const std::string&) {
    return std::optional<FreeSpace>(FreeSpace{free, 4096});
  };
  FrmSetDir& w = Open();
  EXPECT_EQ(Child<QLabel>(w, "lbl2")->text(), "77309411328");
  EXPECT_EQ(Child<QLabel>(w, "lbl5")->text(), "byte");
  // 2359296 ECN pictures do not fit their narrow label; they shrink.
  EXPECT_EQ(Child<QLabel>(w, "lbl3_1")->text(), "2359k");
  // The function above holds this variable by reference, so the new amount is seen at the next
  // question. Changing the folder is what makes the window ask again.
  free = 1'000'000'000'000'000;  // too many digits for the label
  ASSERT_EQ(Child<FolderList>(w, "DirOut")->SetPath(QString::fromStdString(Sub("big"))), 0);
  const QString shortened = Child<QLabel>(w, "lbl2")->text();
  // The unit label names the unit of the shortened figure.
  const QString unit = Child<QLabel>(w, "lbl5")->text();
  // Which unit comes out depends on the width of the digits in the font at hand, so any shortened
  // one is accepted; the width check that follows is the real requirement.
  EXPECT_TRUE(unit == "KB" || unit == "MB" || unit == "GB" || unit == "TB") << unit.toStdString();
  EXPECT_LE(QFontMetrics(Child<QLabel>(w, "lbl2")->font()).horizontalAdvance(shortened),
            Child<QLabel>(w, "lbl2")->contentsRect().width());
  // The tip keeps the exact number of bytes that the shortened figure loses.
  EXPECT_EQ(Child<QLabel>(w, "lbl2")->toolTip(), "1000000000000000 byte");
  EXPECT_EQ(Child<QLabel>(w, "lbl2")->palette().color(QPalette::Window), SystemWindowBackground());
}

// Free space of large disks: the figure and the word beside it agree.
struct LargeSpace {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  std::int64_t free;
};
void PrintTo(const LargeSpace& c, std::ostream* out) { *out << c.name; }

// Each test gets a pair: the disk size and the interface language, 0 for Japanese and 1 for
// English.
class FolderWindowLargeSpace : public FolderWindow,
                               public ::testing::WithParamInterface<std::tuple<LargeSpace, int>> {};

TEST_P(FolderWindowLargeSpace, FigureAndUnitWordAgree) {
  const auto& [space, language] = GetParam();
  t.context.settings.UiLanguage = static_cast<std::int16_t>(language);
  // The amount is copied into the function under its own name, so the function does not depend on
  // the structured binding.
  t.context.freeSpace = [free = space.free](const std::string&) {
    return std::optional<FreeSpace>(FreeSpace{free, 4096});
  };
  FrmSetDir& w = Open();
  auto* figure = Child<QLabel>(w, "lbl2");
  const QString number = figure->text();
  const QString unit = Child<QLabel>(w, "lbl5")->text();
  EXPECT_TRUE(FitsOnLabel(*figure, number)) << number.toStdString();
  // Read back, the figure gives the free space to within its last digit.
  const QStringList units{"byte", "KB", "MB", "GB", "TB"};
  // The position in the list is also the power of 1024 to multiply back with: 0 for byte, 4 for
  // TB. A word outside the list gives -1 and stops the test below.
  const auto step = units.indexOf(unit);
  ASSERT_GE(step, 0) << unit.toStdString();
  bool isNumber = false;
  const double value = number.toDouble(&isNumber);
  ASSERT_TRUE(isNumber) << number.toStdString();
  double bytes = value;
  for (qsizetype i = 0; i < step; ++i) bytes *= 1024;
  // Rounding may be off by half of the last digit shown: 0.05 with one decimal, 0.5 without.
  const double lastDigit = number.contains('.') ? 0.05 : 0.5;
  // Compared as a ratio, so one tolerance serves all sizes. If 2 TB and 12345 bytes is shown as
  // 2.0 TB, the ratio misses 1 by about 6e-9, well within 0.05 / 2 = 0.025. The added 1e-12 covers
  // the rounding of the division itself.
  EXPECT_NEAR(bytes / static_cast<double>(space.free), 1.0, lastDigit / value + 1e-12)
      << number.toStdString() << " " << unit.toStdString();
  // Digits alone are bytes; a shortened figure says so on its tip.
  if (unit == "byte") {
    EXPECT_EQ(number, QString::number(space.free));
  } else {
    EXPECT_EQ(figure->toolTip(), QString::number(space.free) + " byte");
  }
}

// Five sizes in two languages make ten tests. The LL suffix is needed because 100 << 30 does not
// fit a 32-bit int.
INSTANTIATE_TEST_SUITE_P(HundredGigabytesToHundredTerabytes, FolderWindowLargeSpace,
                         ::testing::Combine(::testing::Values(LargeSpace{"100GB", 100LL << 30},
                                                              LargeSpace{"1TB", 1LL << 40},
                                                              LargeSpace{"2TB_and_a_bit",
                                                                         (2LL << 40) + 12345},
                                                              LargeSpace{"20TB", 20LL << 40},
                                                              LargeSpace{"100TB", 100LL << 40}),
                                            ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<std::tuple<LargeSpace, int>>& info) {
                           // Names such as "1TB_en" must be unique within the suite, hence the
                           // language at the end.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == 0 ? "_ja" : "_en");
                         });

TEST_F(FolderWindow, FolderThatCannotBeWrittenSaysSoWhereItsFreeSpaceStands) {
  testing::ReadOnlyFolder locked;
  // Making a folder read-only may not be possible where the tests run; the test is then skipped
  // with the reason instead of failing.
  if (!locked.Lock()) GTEST_SKIP() << locked.Reason();
  for (const int language : {0, 1}) {
    t.context.settings.UiLanguage = static_cast<std::int16_t>(language);
    // Set again on each pass, since cmdExit at the end of a pass puts the saved folder back into
    // the settings.
    t.context.settings.OutputFolder = locked.Path();
    FrmSetDir& w = Open();
    auto* figure = Child<QLabel>(w, "lbl2");
    EXPECT_EQ(figure->text(), language == 0 ? QString("書込み不可") : QString("not writable"));
    // The tip has three parts: the sentence in the chosen language, the folder's path and, on a
    // second line, the system's own error text, which stays English in both languages.
    EXPECT_EQ(figure->toolTip().toStdString(),
              (language == 0 ? "出力先のフォルダに書き込めません: "
                             : "The output folder cannot be written: ") +
                  locked.Path() + "\nRead-only file system");
    EXPECT_EQ(Child<QLabel>(w, "lbl5")->text(), "");  // no unit without a figure
    EXPECT_EQ(figure->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(Child<QLabel>(w, "lbl3_3")->text(), "0");
    // A folder that can be written shows its free space again.
    ASSERT_EQ(Child<FolderList>(w, "DirOut")->SetPath(QString::fromStdString(t.Folder())), 0);
    EXPECT_EQ(Child<QLabel>(w, "lbl5")->text(), "byte");
    EXPECT_TRUE(figure->toolTip().isEmpty());
    // The window must be closed before the next pass, or Open would hand back this one instead of
    // opening one in the other language. Handling the pending events lets the closing finish.
    ClickOn(Child<QPushButton>(w, "cmdExit"));
    QApplication::processEvents();
  }
}

// An empty answer differs from an answer of 0, which would show "0" on red with counts of 0. Here
// the figure says unknown, the counts are dashes and the background stays normal.
TEST_F(FolderWindow, FreeSpaceThatCannotBeLearnedIsUnknownNotZero) {
  t.context.freeSpace = [](const std::string&) { return std::optional<FreeSpace>(); };
  FrmSetDir& w = Open();
  EXPECT_EQ(Child<QLabel>(w, "lbl2")->text(), "unknown");
  EXPECT_EQ(Child<QLabel>(w, "lbl5")->text(), "");  // no "unknown byte"
  EXPECT_EQ(Child<QLabel>(w, "lbl3_1")->text(), "-");
  EXPECT_EQ(Child<QLabel>(w, "lbl2")->palette().color(QPalette::Window), SystemWindowBackground());
}

TEST_F(FolderWindow, FreeSpaceFollowsTheFolderOntoAnotherMount) {
  // The mount table need not know the folder: its own file system counts.
  const QString other = QString::fromStdString(Sub("other"));
  // The answer depends on the folder's name alone, so the change of figure can come only from
  // asking about the new folder. 65536 bytes is below the red limit of 131072 and holds no FIN
  // picture.
  t.context.freeSpace = [&](const std::string& folder) {
    const bool there = folder.find("other") != std::string::npos;
    return std::optional<FreeSpace>(FreeSpace{there ? 65536 : 4000000, 1});
  };
  FrmSetDir& w = Open();
  EXPECT_EQ(Child<QLabel>(w, "lbl2")->text(), "4000000");
  ASSERT_EQ(Child<FolderList>(w, "DirOut")->SetPath(other), 0);
  EXPECT_EQ(Child<QLabel>(w, "lbl2")->text(), "65536");
  EXPECT_EQ(Child<QLabel>(w, "lbl2")->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_EQ(Child<QLabel>(w, "lbl3_3")->text(), "0");
}

TEST_F(FolderWindow, LabelsOfTheEstimate) {
  FrmSetDir& w = Open();
  EXPECT_EQ(Child<QLabel>(w, "lbl5")->text(), "byte");
  EXPECT_EQ(Child<QLabel>(w, "lbl4_1")->text(), "ECN");
  EXPECT_EQ(Child<QLabel>(w, "lbl4_2")->text(), "STD");
  EXPECT_EQ(Child<QLabel>(w, "lbl4_3")->text(), "FIN");
}

TEST_F(FolderWindow, CaptionsInBothLanguages) {
  for (const int language : {0, 1}) {
    t.context.settings.UiLanguage = static_cast<std::int16_t>(language);
    // The language is set before the window is opened, and the window is closed at the end of the
    // pass so that the next one opens anew.
    FrmSetDir& w = Open();
    const bool ja = language == 0;
    EXPECT_EQ(w.windowTitle(), ja ? QString("出力先のディレクトリを指定してください")
                                  : QString("Specify OutPut File Directory"));
    EXPECT_EQ(Child<QLabel>(w, "lbl1")->text(), ja ? QString("出力先> ") : QString("  Dir.> "));
    EXPECT_EQ(Child<QGroupBox>(w, "fraSpace")->title(),
              ja ? QString("空き容量") : QString("Free Space"));
    EXPECT_EQ(Child<QPushButton>(w, "cmdOK")->text(), ja ? QString("確認") : QString("OK"));
    EXPECT_EQ(Child<QPushButton>(w, "cmdExit")->text(), ja ? QString("中止") : QString("Cancel"));
    ClickOn(Child<QPushButton>(w, "cmdExit"));
    QApplication::processEvents();
  }
}

TEST_F(FolderWindow, ColoursSizeAndFocus) {
  FrmSetDir& w = Open();
  // QApplication::focusWidget() gives null while no window of the program is active, so the focus
  // check further down needs this wait.
  EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
  EXPECT_EQ(w.palette().color(QPalette::Window), QColor(0, 192, 192));
  EXPECT_EQ(Child<QWidget>(w, "lbl1")->palette().color(QPalette::Window), QColor(255, 128, 0));
  EXPECT_EQ(Child<QWidget>(w, "lblOut")->palette().color(QPalette::Window), QColor(255, 128, 0));
  EXPECT_EQ(Child<QWidget>(w, "fraSpace")->palette().color(QPalette::Window),
            QColor(128, 255, 255));
  // Without a background of its own, the unit label shows the frame's colour behind it.
  EXPECT_FALSE(Child<QWidget>(w, "lbl5")->autoFillBackground());
  const LayoutUnit& u = t.context.unit;
  // The context's units are 105 by 240, so the window is 5985 by 5400 twips. Width and height are
  // converted to pixels separately.
  EXPECT_EQ(w.size(), QSize(u.ToPixelsX(57 * 105), u.ToPixelsY(22.5 * 240)));
  EXPECT_EQ(Child<QWidget>(w, "DirOut")->geometry(), u.ToPixels(w.Geometry().DirOut));
  // Centred on the screen.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Two pixels are allowed for the rounding of halves when the window is centred.
  EXPECT_LE(std::abs(w.geometry().center().x() - area.center().x()), 2);
  EXPECT_LE(std::abs(w.geometry().center().y() - area.center().y()), 2);
  EXPECT_EQ(QApplication::focusWidget(), Child<QWidget>(w, "cmdOK"));
  EXPECT_EQ(Child<QWidget>(w, "cmdOK")->nextInFocusChain(), Child<QWidget>(w, "cmdExit"));
}

TEST_F(FolderWindow, ShowsTheOutputFolderWithItsParentsAndSubFolders) {
  Sub("inner/alpha");
  Sub("inner/beta");
  t.context.settings.OutputFolder = t.Folder() + "inner";
  FrmSetDir& w = Open();
  EXPECT_EQ(Child<QLabel>(w, "lblOut")->text().toStdString(), t.Folder() + "inner");
  auto* list = Child<FolderList>(w, "DirOut");
  EXPECT_EQ(list->Path().toStdString(), t.Folder() + "inner");
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  // The list runs from the root down through the parents to the shown folder, followed by its
  // sub-folders; so the root comes first and the last two rows are alpha and beta.
  EXPECT_EQ(texts.front(), "/");
  EXPECT_TRUE(texts.contains("inner"));
  EXPECT_EQ(texts.mid(texts.size() - 2), (QStringList{"alpha", "beta"}));
  EXPECT_EQ(list->currentItem()->text(), "inner");
  // A beep marks a folder that could not be shown, so an existing one must open silently.
  EXPECT_EQ(t.beeper.beeps, 0);
}

TEST_F(FolderWindow, OkMakesTheShownFolderTheOutputFolder) {
  const std::string start = Sub("start");
  Sub("start/picked");
  t.context.settings.OutputFolder = start + "/";  // as the program folder is written
  FrmSetDir& w = Open();
  auto* list = Child<FolderList>(w, "DirOut");
  const QList<QListWidgetItem*> picked = list->findItems("picked", Qt::MatchExactly);
  ASSERT_EQ(picked.size(), 1);
  // The signal is sent directly, standing in for the user's double click or Enter key, so the test
  // does not depend on where the row is drawn.
  emit list->itemActivated(picked.front());
  EXPECT_EQ(Child<QLabel>(w, "lblOut")->text().toStdString(), start + "/picked");
  ClickOn(Child<QPushButton>(w, "cmdOK"));
  EXPECT_EQ(t.context.settings.OutputFolder, start + "/picked");  // no final separator
}

TEST_F(FolderWindow, ExitPutsBackTheFolderOfWhenTheWindowWasOpened) {
  const std::string start = Sub("start");
  Sub("start/other");
  t.context.settings.OutputFolder = start;
  FrmSetDir& w = Open();
  // The folder is saved on opening, before any browsing, and is what cmdExit goes back to.
  EXPECT_EQ(w.SavedFolder(), start);
  auto* list = Child<FolderList>(w, "DirOut");
  emit list->itemActivated(list->findItems("other", Qt::MatchExactly).value(0));
  EXPECT_EQ(Child<QLabel>(w, "lblOut")->text().toStdString(), start + "/other");
  // Something else changed OutputFolder meanwhile; cmdExit restores the saved one.
  t.context.settings.OutputFolder = "/elsewhere";
  ClickOn(Child<QPushButton>(w, "cmdExit"));
  EXPECT_EQ(t.context.settings.OutputFolder, start);
}

TEST_F(FolderWindow, ClosingItOtherwiseLeavesTheOutputFolder) {
  const std::string start = Sub("start");
  Sub("start/other");
  t.context.settings.OutputFolder = start;
  FrmSetDir& w = Open();
  auto* list = Child<FolderList>(w, "DirOut");
  emit list->itemActivated(list->findItems("other", Qt::MatchExactly).value(0));
  // Neither button is used. Browsing changed the list and the label but not the setting; cmdOK is
  // the step that writes the shown folder there.
  w.close();
  EXPECT_EQ(t.context.settings.OutputFolder, start);
}

TEST_F(FolderWindow, DeletedOutputFolderFallsBackToTheProgramFolderWithABeep) {
  const std::string gone = Sub("gone");
  // Created and then removed, so the path is well formed but certain not to exist.
  ASSERT_TRUE(QDir(QString::fromStdString(gone)).removeRecursively());
  t.context.settings.OutputFolder = gone;
  FrmSetDir& w = Open();
  EXPECT_EQ(t.beeper.beeps, 1);
  // t.Folder() ends in a separator, while the window shows folders without one.
  const std::string program = t.Folder().substr(0, t.Folder().size() - 1);
  EXPECT_EQ(Child<QLabel>(w, "lblOut")->text().toStdString(), program);
  ClickOn(Child<QPushButton>(w, "cmdOK"));
  EXPECT_EQ(t.context.settings.OutputFolder, program);
}

TEST_F(FolderWindow, EveryActivationGoesBackToTheOutputFolder) {
  const std::string start = Sub("start");
  Sub("start/browsed");
  t.context.settings.OutputFolder = start;
  FrmSetDir& w = Open();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  auto* list = Child<FolderList>(w, "DirOut");
  emit list->itemActivated(list->findItems("browsed", Qt::MatchExactly).value(0));
  // The user goes to another window of the program and comes back.
  QWidget other;
  // Activating another window first is necessary: the window is already active, and activating it
  // again would be no change. The return then drops the browsed folder and shows the one in the
  // settings.
  testing::ShowAndActivate(other);
  testing::ShowAndActivate(w);
  EXPECT_EQ(Child<QLabel>(w, "lblOut")->text().toStdString(), start);
}

TEST_F(FolderWindow, LinksToDevicesAreNoFolders) {
  const std::string start = Sub("devices");
  Sub("devices/real");
  // A pseudo-terminal supplies a second kind of device beside /dev/null. It stays open until the
  // end of the test, because its device file disappears once this side is closed and the link
  // would then point at nothing. O_NOCTTY keeps it from becoming the test's controlling terminal.
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  // Copied into a string at once, since ptsname returns a buffer that a later call may overwrite.
  const std::string pty = ::ptsname(terminal);
  ASSERT_EQ(::symlink("/dev/null", (start + "/null").c_str()), 0);
  ASSERT_EQ(::symlink(pty.c_str(), (start + "/pty").c_str()), 0);
  ASSERT_EQ(::symlink((start + "/real").c_str(), (start + "/linked").c_str()), 0);
  t.context.settings.OutputFolder = start;
  FrmSetDir& w = Open();
  auto* list = Child<FolderList>(w, "DirOut");
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  // A link to a folder is a folder; a link to a device is not.
  EXPECT_EQ(texts.mid(texts.size() - 2), (QStringList{"linked", "real"}));
  EXPECT_FALSE(texts.contains("null"));
  EXPECT_FALSE(texts.contains("pty"));
  ::close(terminal);
}

TEST_F(FolderWindow, FolderListFollowsChangesOnDisk) {
  const std::string start = Sub("watched");
  t.context.settings.OutputFolder = start;
  FrmSetDir& w = Open();
  auto* list = Child<FolderList>(w, "DirOut");
  // The folder is made after the window has read the list, and nothing asks for a refresh. The
  // wait below runs the event loop, through which the notice of the change can arrive.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(start + "/new-one")));
  EXPECT_TRUE(
      QTest::qWaitFor([&]() { return !list->findItems("new-one", Qt::MatchExactly).isEmpty(); }));
}

TEST_F(FolderWindow, OpeningTwiceBringsTheSameWindowForward) {
  FrmSetDir& first = Open();
  // Comparing addresses shows that no second window was made.
  EXPECT_EQ(folders.Open(nullptr), &first);
}

TEST(DriveOfPath, VolumesNameTheirMountFolder) {
  // Absolute paths give the folder where their volume is mounted; an empty or relative path gives
  // an empty string, because it cannot be placed on a volume.
  EXPECT_EQ(DriveOfPath("/"), "/");
  EXPECT_TRUE(MountedDrives().contains("/"));
  EXPECT_EQ(DriveOfPath(""), "");
  EXPECT_EQ(DriveOfPath("relative/path"), "");
  // A path that does not exist lies on the volume of the closest folder above it.
  EXPECT_EQ(DriveOfPath("/no/such/folder/anywhere"), DriveOfPath("/"));
}

TEST_F(FolderWindow, DriveThatCannotBeOpenedShowsTheFileErrorAndGoesBack) {
  // Mounting a volume may not be permitted where the tests run; the test is then skipped with the
  // reason.
  tovrex::testing::SmallTmpfs volume(64 * 1024);
  if (!volume.Mounted()) GTEST_SKIP() << volume.Reason();
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(volume.Path() + "/inside")));
  t.context.settings.OutputFolder = volume.Path() + "/inside";
  FrmSetDir& w = Open();
  auto* drives = Child<DriveList>(w, "DrvOut");
  // The drive is the mount folder, not the output folder inside it.
  EXPECT_EQ(drives->Drive().toStdString(), volume.Path());
  ASSERT_TRUE(drives->findData(QString::fromStdString(volume.Path())) >= 0);
  EXPECT_TRUE(t.boxes.Boxes().empty());

  // To the program's drive, then the folder last shown on the small volume is removed.
  const QString programDrive = DriveOfPath(QString::fromStdString(t.Folder()));
  // The two drives must differ, or the steps below would not leave the small volume and return to
  // it.
  ASSERT_NE(programDrive.toStdString(), volume.Path());
  emit drives->activated(drives->findData(programDrive));
  EXPECT_EQ(drives->Drive(), programDrive);
  ASSERT_TRUE(QDir(QString::fromStdString(volume.Path() + "/inside")).removeRecursively());

  // Going back to the volume leads to the folder last shown there, which is now gone. The volume
  // itself is still mounted, so the error concerns the path.
  emit drives->activated(drives->findData(QString::fromStdString(volume.Path())));
  ASSERT_EQ(t.boxes.Boxes().size(), 1u);
  EXPECT_EQ(t.boxes.Boxes()[0].title, "File Error");
  EXPECT_EQ(t.boxes.Boxes()[0].text, "Path Does Not Exist");
  // The drive list is set back to the drive of the folder list.
  EXPECT_EQ(drives->Drive(), programDrive);
  EXPECT_EQ(DriveOfPath(Child<FolderList>(w, "DirOut")->Path()), programDrive);
}

TEST_F(FolderWindow, DriveListFollowsMountsAsTheyHappen) {
  FrmSetDir& w = Open();
  auto* drives = Child<DriveList>(w, "DrvOut");
  std::string mounted;
  {
    tovrex::testing::SmallTmpfs volume(64 * 1024);
    if (!volume.Mounted()) GTEST_SKIP() << volume.Reason();
    // Kept outside the block, because the volume object is gone by the time its disappearance is
    // checked.
    mounted = volume.Path();
    const QString path = QString::fromStdString(mounted);
    EXPECT_TRUE(QTest::qWaitFor([&]() { return drives->findData(path) >= 0; }, 5000));
  }
  const QString path = QString::fromStdString(mounted);
  // The end of the block above removed the volume. Nothing calls Refresh here, so the entry has to
  // go by the list's own watching, within five seconds.
  EXPECT_TRUE(QTest::qWaitFor([&]() { return drives->findData(path) < 0; }, 5000));
}

TEST_F(FolderWindow, ChoosingADriveShowsItAndItsFreeSpace) {
  tovrex::testing::SmallTmpfs volume(64 * 1024);
  if (!volume.Mounted()) GTEST_SKIP() << volume.Reason();
  FrmSetDir& w = Open();
  auto* drives = Child<DriveList>(w, "DrvOut");
  // Refreshed by hand so that the new volume is listed at once, without waiting for the notice of
  // the mount.
  drives->Refresh();
  const int index = drives->findData(QString::fromStdString(volume.Path()));
  ASSERT_GE(index, 0) << "a newly mounted volume is listed";
  emit drives->activated(index);
  EXPECT_EQ(Child<FolderList>(w, "DirOut")->Path().toStdString(), volume.Path());
  EXPECT_EQ(Child<QLabel>(w, "lblOut")->text().toStdString(), volume.Path());
  // The real free space of the small volume: red, no FIN picture fits.
  EXPECT_LE(Child<QLabel>(w, "lbl2")->text().toInt(), 64 * 1024);
  // No free-space function is put in here. At most 65536 bytes can be free, half of the 131072
  // that a FIN picture and the yellow level need.
  EXPECT_EQ(Child<QLabel>(w, "lbl2")->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_EQ(Child<QLabel>(w, "lbl3_3")->text(), "0");
}

}  // namespace
}  // namespace tovrex
