// The main window CommDemo, run for real on the offscreen platform and
// clicked by control name.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <fstream>
#include <memory>
#include <ostream>

#include "common/file_errors.h"
#include "settings/settings_file.h"
#include "support/format_number.h"
#include "support/read_only_folder.h"
#include "ui/main/comm_demo.h"
#include "ui/main/folder_windows.h"
#include "ui/main/frm_set_dir.h"
#include "ui/main/main_window_layout.h"
#include "ui/main/port_list.h"
#include "window_test_support.h"

namespace tovrex {
namespace {

using testing::Child;
using testing::ClickOn;
using testing::ExpectTwips;

// ---- The layout table, as plain numbers -------------------------------------

TEST(MainWindowLayout, PositionsForRoundUnits) {
  // W = 100, H = 200 twips; lists 300 high, flags 480 x 480.
  const MainWindowGeometry g = LayoutMainWindowGeometry(100, 200, 300, 480, 480);
  // The figures fit together: 100 + 1600 and 600 + 1100 both give 1700, so the two frames end at
  // one height. The output frame, the flag and cmdEnd all end at 4060 on the right, for example
  // 2460 + 1600 and 3580 + 480.
  ExpectTwips(g.fraPort, {300, 100, 1660, 1600});
  ExpectTwips(g.lblPort, {100, 300, 800, 200});
  ExpectTwips(g.cmbPort, {100, 500, 1000, 300});
  ExpectTwips(g.lblBaudRate, {100, 940, 1000, 200});
  ExpectTwips(g.cmbBaudRate, {100, 1140, 1400, 300});
  ExpectTwips(g.fraOutKeisiki, {2460, 600, 1600, 1100});
  ExpectTwips(g.optSONY, {200, 300, 1200, 200});
  ExpectTwips(g.optJPEG, {200, 540, 1200, 200});
  ExpectTwips(g.chkHTML, {350, 780, 900, 200});
  ExpectTwips(g.imgFlagUS, {3580, 100, 480, 480});
  EXPECT_EQ(g.imgFlagJP, g.imgFlagUS);
  ExpectTwips(g.lblDirc, {300, 1800, 900, 200});
  ExpectTwips(g.lblFileDir, {1200, 1800, 3060, 200});
  ExpectTwips(g.cmdSelCopy, {300, 2100, 2200, 360});
  // Both buttons end at 3360 (2560 + 800 and 2860 + 500). The window adds 2 H below them, giving
  // 3760, and 3 W to the right of lblFileDir, 1200 + 3060 + 300 = 4560.
  ExpectTwips(g.cmdReadDSC, {1000, 2560, 1500, 800});
  ExpectTwips(g.cmdEnd, {2900, 2860, 1160, 500});
  EXPECT_DOUBLE_EQ(g.windowWidth, 4560);
  EXPECT_DOUBLE_EQ(g.windowHeight, 3760);
}

// The pair is W and H in twips. The table above uses H = 2 W, where a distance of 2 W cannot be
// told from one of H; the pairs used here have other ratios, so a term in the wrong unit shows.
class MainWindowLayoutUnits : public ::testing::TestWithParam<std::pair<double, double>> {};

TEST_P(MainWindowLayoutUnits, TotalsInUnitsOfWAndH) {
  const auto [W, H] = GetParam();
  // The lists are 0.9 H high here and 1.5 H in the table above, yet the totals are the same
  // multiples: 3760 / 200 is 18.8 too. The window's size must not depend on the list height within
  // that range.
  const MainWindowGeometry g = LayoutMainWindowGeometry(W, H, 0.9 * H, 480, 480);
  // Factors such as 45.6 have no exact binary form, so the sums are compared within a tiny
  // tolerance. For W = 105 the width is 4788 twips.
  EXPECT_NEAR(g.windowWidth, 45.6 * W, 1e-9);
  EXPECT_NEAR(g.windowHeight, 18.8 * H, 1e-9);
  EXPECT_NEAR(g.fraOutKeisiki.left, 24.6 * W, 1e-9);
  EXPECT_NEAR(g.fraOutKeisiki.top, 3 * H, 1e-9);
  EXPECT_NEAR(g.cmdReadDSC.left, 10 * W, 1e-9);
  EXPECT_NEAR(g.cmdReadDSC.top, 12.8 * H, 1e-9);
  EXPECT_NEAR(g.cmdEnd.left, 29 * W, 1e-9);
  EXPECT_NEAR(g.cmdEnd.top, 14.3 * H, 1e-9);
  // Bottoms of the two frames line up.
  EXPECT_NEAR(g.fraOutKeisiki.bottom(), g.fraPort.bottom(), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Fonts, MainWindowLayoutUnits,
                         ::testing::Values(std::pair{105.0, 240.0}, std::pair{120.0, 210.0},
                                           std::pair{90.0, 195.0}, std::pair{135.0, 330.0}));

// One saved position and the place expected for it, all in twips. The window and screen sizes are
// the same for each case and stand in the test body.
struct PlaceCase {
  const char* name;
  double savedLeft, savedTop;
  double left, top;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class MainWindowPlace : public ::testing::TestWithParam<PlaceCase> {};

// Window 4560 x 3760 twips on a screen of 15360 x 11520 (1024 x 768 pixels),
// W = 100, H = 200.
TEST_P(MainWindowPlace, SavedPositionIsKeptOnTheScreen) {
  const PlaceCase& c = GetParam();
  // The arguments after the saved position are the window's size, the screen's size, then W and H,
  // which are the smallest left and top the result may have.
  const WindowPlace place =
      PlaceOnScreen(c.savedLeft, c.savedTop, 4560, 3760, 15360, 11520, 100, 200);
  EXPECT_EQ(place.left, c.left);
  EXPECT_EQ(place.top, c.top);
}

// RightEdgeOff: 12000 + 4560 = 16560 passes 15360, so left becomes 15360 - 4560 = 10800.
// EndsOnTheEdge reaches 15360 exactly and stays. Zero and negative values are raised to W and H.
// NaN compares false with every number, yet must still end at the far edges, so the order and
// sense of the comparisons in PlaceOnScreen matter.
INSTANTIATE_TEST_SUITE_P(
    Positions, MainWindowPlace,
    ::testing::Values(PlaceCase{"Initial", 780, 6675, 780, 6675},
                      PlaceCase{"RightEdgeOff", 12000, 1000, 15360 - 4560, 1000},
                      PlaceCase{"JustFits", 10799, 7759, 10799, 7759},
                      PlaceCase{"EndsOnTheEdge", 10800, 7760, 10800, 7760},
                      PlaceCase{"BottomEdgeOff", 1000, 9000, 1000, 11520 - 3760},
                      PlaceCase{"LeftAndTopZero", 0, 0, 100, 200},
                      PlaceCase{"Negative", -5000, -7000, 100, 200},
                      PlaceCase{"FarOff", 1e30, 1e30, 15360 - 4560, 11520 - 3760},
                      PlaceCase{"NotANumber", NAN, NAN, 15360 - 4560, 11520 - 3760}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST(MainWindowPlaceSmallScreen, WindowWiderThanTheScreenStartsAtW) {
  // The far edge would put the window at 3000 - 4560 = -1560 and 3000 - 3760 = -760. The lower
  // limits W and H have the last word, so the top left corner stays on the screen and the right
  // and bottom run off it.
  const WindowPlace place = PlaceOnScreen(500, 500, 4560, 3760, 3000, 3000, 100, 200);
  EXPECT_EQ(place, (WindowPlace{100, 200}));
}

// ---- The real window ---------------------------------------------------------

QString CaptionOf(QWidget* w) {
  // A group box keeps its caption as a title, so it needs its own branch. QAbstractButton covers
  // push buttons, radio buttons and check boxes alike. Any other widget, or null, gives an empty
  // string.
  if (auto* frame = qobject_cast<QGroupBox*>(w)) return frame->title();
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  return {};
}

// Runs a real CommDemo against a fake port and a fake transfer opener. A test changes the settings
// or the fakes first and then calls Load, because the window takes its starting state from the
// settings at that point.
class MainWindow : public ::testing::Test {
 protected:
  // May be called again in one test to apply changed settings: the new window is built first, then
  // replaces the old one. The window is not shown here, so tests that depend on focus or
  // activation show it themselves.
  void Load() {
    window = std::make_unique<CommDemo>(t.context, port, transfer, folders);
    window->LayoutMainWindow();
    window->ApplyFormatSettings();
  }
  CommDemo& W() { return *window; }

  // The order of these members matters. The port and the folder windows are built from the
  // context, so it comes first; the main window is handed all of them, so it comes last and is
  // destroyed first.
  testing::WindowTestContext t;
  testing::FakeCameraPort port{t.context.messages};
  testing::FakeTransferOpener transfer;
  FolderWindows folders{t.context};
  std::unique_ptr<CommDemo> window;
};

TEST_F(MainWindow, ControlsSitWhereTheLayoutPutsThem) {
  Load();
  const LayoutUnit& u = t.context.unit;
  const MainWindowGeometry& g = W().Geometry();
  // W is 105 twips in the test context, which makes the width 4788 twips. Sizes and places are
  // compared after the same twips-to-pixels conversion the window uses, so rounding cannot make
  // them differ.
  EXPECT_DOUBLE_EQ(g.windowWidth, 45.6 * 105);
  EXPECT_EQ(W().size(), QSize(u.ToPixelsX(g.windowWidth), u.ToPixelsY(g.windowHeight)));
  const std::pair<const char*, TwipRect> controls[] = {
      {"fraPort", g.fraPort},         {"fraOutKeisiki", g.fraOutKeisiki},
      {"lblDirc", g.lblDirc},         {"lblFileDir", g.lblFileDir},
      {"cmdSelCopy", g.cmdSelCopy},   {"cmdReadDSC", g.cmdReadDSC},
      {"cmdEnd", g.cmdEnd},           {"lblPort", g.lblPort},
      {"cmbBaudRate", g.cmbBaudRate}, {"chkHTML", g.chkHTML},
      {"imgFlagUS", g.imgFlagUS}};
  // geometry() is relative to the parent widget, and the rectangles of controls inside a frame are
  // relative to that frame as well, so both kinds can be compared in one loop.
  for (const auto& [name, rect] : controls) {
    EXPECT_EQ(Child<QWidget>(W(), name)->geometry(), u.ToPixels(rect)) << name;
  }
  // Children of a frame count from its corner.
  EXPECT_EQ(Child<QWidget>(W(), "optJPEG")->parentWidget()->objectName(), "fraOutKeisiki");
  EXPECT_EQ(Child<QWidget>(W(), "cmbPort")->parentWidget()->objectName(), "fraPort");
  // A flag of 480 twips at 15 twips to the pixel is 32 pixels wide and high.
  EXPECT_EQ(Child<QLabel>(W(), "imgFlagUS")->pixmap().size(), QSize(32, 32));
}

TEST_F(MainWindow, ListsHoldTheirEntries) {
  Load();
  auto* ports = Child<QComboBox>(W(), "cmbPort");
  auto* speeds = Child<QComboBox>(W(), "cmbBaudRate");
  // The count is asserted first, so that the loop below compares entries that exist.
  ASSERT_EQ(ports->count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ports->itemText(i), QString("COM %1").arg(i + 1));
  ASSERT_EQ(speeds->count(), 3);
  // The leading blanks belong to the entry: they bring the shorter number to the width of the
  // others, and later tests compare currentText() with the same padding.
  EXPECT_EQ(speeds->itemText(0), "  9600 bps");
  EXPECT_EQ(speeds->itemText(1), " 19200 bps");
  EXPECT_EQ(speeds->itemText(2), " 38400 bps");
  EXPECT_FALSE(ports->isEditable());
  EXPECT_FALSE(speeds->isEditable());
}

TEST_F(MainWindow, DefaultsShowEnglishCom1And38400JpegAndHtml) {
  Load();
  EXPECT_EQ(Child<QComboBox>(W(), "cmbPort")->currentText(), "COM 1");
  EXPECT_EQ(Child<QComboBox>(W(), "cmbBaudRate")->currentText(), " 38400 bps");
  EXPECT_TRUE(Child<QRadioButton>(W(), "optJPEG")->isChecked());
  EXPECT_TRUE(Child<QCheckBox>(W(), "chkHTML")->isEnabled());
  EXPECT_TRUE(Child<QCheckBox>(W(), "chkHTML")->isChecked());
  EXPECT_EQ(Child<QPushButton>(W(), "cmdEnd")->text(), "Exit");
  // isHidden() reports whether the widget itself was hidden, even though the window has not been
  // shown yet. isVisible() would be false for both flags here and could not tell them apart.
  EXPECT_TRUE(Child<QLabel>(W(), "imgFlagJP")->isHidden());
  EXPECT_FALSE(Child<QLabel>(W(), "imgFlagUS")->isHidden());
  EXPECT_FALSE(Child<QPushButton>(W(), "cmdReadDSC")->isHidden());
  EXPECT_EQ(Child<QLabel>(W(), "lblFileDir")->text().toStdString(), t.Folder());
}

TEST_F(MainWindow, PortListNamesTheDeviceOfEachEntry) {
  // Set before Load, since the device of the entry is expected right after the window is built,
  // without waiting for the scan.
  qputenv("TOVREX_COM2", "/dev/pts/77");
  Load();
  auto* ports = Child<PortList>(W(), "cmbPort");
  // The variable's device is known at once; the system's list is asked once
  // the window has been painted.
  EXPECT_EQ(ports->DeviceOf(1), "/dev/pts/77");
  EXPECT_TRUE(ports->ScanPending());
  W().show();
  // Painting and the scan need a running event loop, which qWait provides. The wait gives up after
  // 500 rounds of 10 ms, about five seconds, and the check below then fails instead of hanging.
  for (int i = 0; i < 500 && ports->ScanPending(); ++i) QTest::qWait(10);
  // The environment belongs to the whole test process, so the variable is removed again before
  // other tests build a window. The device found through it must outlast both this and the end of
  // the scan.
  qunsetenv("TOVREX_COM2");
  EXPECT_FALSE(ports->ScanPending());
  EXPECT_EQ(ports->DeviceOf(1), "/dev/pts/77");
  EXPECT_EQ(ports->itemText(1), "COM 2");  // the entry itself stays as it is
  ports->setCurrentIndex(1);
  EXPECT_EQ(ports->toolTip(), "/dev/pts/77");
  EXPECT_EQ(PortEntryWithDevice("COM 2", "/dev/pts/77"), "COM 2  /dev/pts/77");
  // Entries for which no variable was set must name a device too.
  for (int i = 0; i < ports->count(); ++i) EXPECT_FALSE(ports->DeviceOf(i).isEmpty()) << i;
}

TEST(PortList, DevicesAreLookedUpAgain) {
  std::string device = "/dev/ttyUSB0";
  // The lookup captures `device` by reference, so assigning to it later changes what the next
  // lookup returns. It replaces the system's own list, and the result does not depend on the
  // machine's ports.
  PortList ports(nullptr, [&]() {
    return std::vector<PortChoice>{{1, "COM 1", device}, {2, "COM 2", "/dev/ttyS1"}};
  });
  ports.FillEntries();
  EXPECT_EQ(ports.DeviceOf(0), "/dev/ttyUSB0");
  device = "/dev/ttyACM0";  // an adapter plugged in meanwhile
  // The new device becomes known through this call. The tooltip of the current entry, here the
  // first, must be renewed along with it.
  ports.RefreshDevices();
  EXPECT_EQ(ports.DeviceOf(0), "/dev/ttyACM0");
  EXPECT_EQ(ports.toolTip(), "/dev/ttyACM0");
}

// The caption of one control in both languages, as UTF-8. The control's object name is the key by
// which the tests find it.
struct CaptionRow {
  const char* name;
  const char* japanese;
  const char* english;
};

// Rows with the same text twice check that a switch leaves such a caption alone. The blanks in the
// HTML and folder captions are part of the texts compared. A control added to the window with a
// translated caption needs a row here to be covered.
const CaptionRow kCaptions[] = {
    {"fraPort", "通信設定", "Communication"},
    {"lblPort", "ポート", "PORT"},
    {"lblBaudRate", "通信速度", "BaudRate"},
    {"fraOutKeisiki", "データ形式", "Format"},
    {"optSONY", "SMP(SONY)", "SMP(SONY)"},
    {"optJPEG", "JPEG", "JPEG"},
    {"chkHTML", " HTML ", " HTML "},
    {"lblDirc", "出力先> ", "   Dir.> "},
    {"cmdSelCopy", "選んでから読み取る", "Select and Copy"},
    {"cmdReadDSC", "読み取る", "Copy"},
    {"cmdEnd", "終了", "Exit"},
};

TEST_F(MainWindow, FlagClicksSwitchEveryCaption) {
  Load();
  testing::ShowAndActivate(W());
  auto* us = Child<QLabel>(W(), "imgFlagUS");
  auto* jp = Child<QLabel>(W(), "imgFlagJP");
  // Read before the click. The other flag must appear at this very place, so that a second click
  // on the same spot switches back.
  const QRect flagPlace = us->geometry();

  ClickOn(us);
  EXPECT_EQ(t.context.settings.UiLanguage, 0);
  EXPECT_FALSE(jp->isHidden());
  EXPECT_TRUE(us->isHidden());
  EXPECT_EQ(jp->geometry(), flagPlace);
  for (const CaptionRow& row : kCaptions) {
    EXPECT_EQ(CaptionOf(Child<QWidget>(W(), row.name)), QString::fromUtf8(row.japanese))
        << row.name;
  }

  ClickOn(jp);
  EXPECT_EQ(t.context.settings.UiLanguage, 1);
  EXPECT_TRUE(jp->isHidden());
  EXPECT_FALSE(us->isHidden());
  for (const CaptionRow& row : kCaptions) {
    EXPECT_EQ(CaptionOf(Child<QWidget>(W(), row.name)), QString::fromUtf8(row.english)) << row.name;
  }
}

// Without a font for Japanese, choosing Japanese (the flag, or the settings
// file) leaves the texts English and tells the user why, in English, once for
// each choice; with a font the same choice switches at once and says nothing.
TEST_F(MainWindow, JapaneseWithoutAFontForItStaysEnglishAndSaysWhy) {
  bool fontInstalled = false;
  // The answer is captured by reference, so the test can install the font halfway through without
  // building a new window.
  t.context.japaneseFont = [&fontInstalled] { return fontInstalled; };
  // Besides the captions, the setting itself must have gone back to 1; otherwise the texts and the
  // stored language would disagree.
  const auto expectEnglish = [&](const char* when) {
    EXPECT_EQ(t.context.settings.UiLanguage, 1) << when;
    EXPECT_FALSE(Child<QLabel>(W(), "imgFlagUS")->isHidden()) << when;
    for (const CaptionRow& row : kCaptions) {
      EXPECT_EQ(CaptionOf(Child<QWidget>(W(), row.name)), QString::fromUtf8(row.english))
          << when << " " << row.name;
    }
  };
  const auto expectOneNote = [&](const char* when) {
    // A failing ASSERT inside a lambda leaves just the lambda, not the test. Here it keeps the
    // next line from reading a box that was never shown.
    ASSERT_EQ(t.boxes.Boxes().size(), 1u) << when;
    const testing::ShownBox& box = t.boxes.Boxes()[0];
    EXPECT_EQ(box.title, "TOVREX") << when;
    EXPECT_EQ(box.text,
              "No installed font has the Japanese characters, so the texts stay in English.\n"
              "Install one (for example the package fonts-noto-cjk or fonts-ipafont-gothic), then "
              "start TOVREX again.")
        << when;
    EXPECT_EQ(box.icon, QMessageBox::Information) << when;
    // Cleared so that the next call counts the note of the next choice alone. A note shown twice
    // for one choice, or left out for the second, would break the count of one.
    t.boxes.Clear();
  };

  // Set before Load, so the choice comes from the settings and not from a click.
  t.context.settings.UiLanguage = 0;  // as read from TOVREX.INI
  Load();
  testing::ShowAndActivate(W());
  expectOneNote("start");
  expectEnglish("start");

  ClickOn(Child<QLabel>(W(), "imgFlagUS"));
  expectOneNote("click");
  expectEnglish("click");

  // The flag for English is still the one showing, because the two earlier choices of Japanese
  // were turned back.
  fontInstalled = true;
  ClickOn(Child<QLabel>(W(), "imgFlagUS"));
  EXPECT_TRUE(t.boxes.Boxes().empty());
  EXPECT_EQ(t.context.settings.UiLanguage, 0);
  EXPECT_EQ(CaptionOf(Child<QWidget>(W(), "cmdEnd")), QString::fromUtf8("終了"));
}

TEST_F(MainWindow, ColoursOfWindowFramesAndLabels) {
  Load();
  const auto background = [&](const char* name) {
    // An empty name stands for the window itself, which is not its own child and so cannot be
    // found by name.
    QWidget* w = name[0] ? Child<QWidget>(W(), name) : window.get();
    // The palette colour alone proves little: the widget paints it as its background when
    // autoFillBackground is on.
    EXPECT_TRUE(w->autoFillBackground()) << name;
    return w->palette().color(QPalette::Window);
  };
  EXPECT_EQ(background(""), QColor(128, 64, 0));
  EXPECT_EQ(background("fraPort"), QColor(255, 255, 0));
  EXPECT_EQ(background("fraOutKeisiki"), QColor(255, 255, 255));
  EXPECT_EQ(background("lblDirc"), QColor(192, 64, 0));
  EXPECT_EQ(background("lblFileDir"), QColor(192, 64, 0));
  // These two labels paint no background of their own, so the yellow of the port frame shows
  // through.
  EXPECT_FALSE(Child<QWidget>(W(), "lblPort")->autoFillBackground());
  EXPECT_FALSE(Child<QWidget>(W(), "lblBaudRate")->autoFillBackground());
}

TEST_F(MainWindow, SonyDisablesHtmlAndKeepsItsTickJpegEnablesItAgain) {
  Load();
  testing::ShowAndActivate(W());
  auto* html = Child<QCheckBox>(W(), "chkHTML");
  ClickOn(Child<QRadioButton>(W(), "optSONY"));
  EXPECT_EQ(t.context.settings.JpegOutput, PictureFormat::Camera);
  EXPECT_FALSE(html->isEnabled());
  EXPECT_TRUE(html->isChecked());
  EXPECT_EQ(t.context.settings.HtmlOption, 1);
  // HtmlOutputOn needs both the tick and the JPEG format. The option is still 1 here, but the
  // camera format turns the output off, which lets the user's tick come back unchanged with JPEG.
  EXPECT_FALSE(W().HtmlOutputOn());

  ClickOn(Child<QRadioButton>(W(), "optJPEG"));
  EXPECT_EQ(t.context.settings.JpegOutput, PictureFormat::Jpeg);
  EXPECT_TRUE(html->isEnabled());
  EXPECT_TRUE(html->isChecked());
  EXPECT_TRUE(W().HtmlOutputOn());

  ClickOn(html);
  EXPECT_EQ(t.context.settings.HtmlOption, 0);
  EXPECT_FALSE(W().HtmlOutputOn());
  ClickOn(html);
  EXPECT_EQ(t.context.settings.HtmlOption, 1);
}

// One set of stored values, what the controls must show for it, and the settings after loading.
// The language has no value for afterwards because it must stay as it was.
struct LoadCase {
  const char* name;
  std::int16_t port, speed, language, html, jpeg;
  // What the window shows, and the settings afterwards.
  const char* portEntry;
  const char* speedEntry;
  bool sony, htmlEnabled, htmlTicked;
  const char* cmdEnd;
  std::int16_t portAfter, speedAfter, htmlAfter, jpegAfter;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter to the existing fixture, so these cases share Load and the fakes with the
// plain tests.
class MainWindowLoad : public MainWindow, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(MainWindowLoad, SettingsAppliedAsTheUserWould) {
  // The settings are filled in before Load and compared again after it, since setting up the
  // controls may write corrected values back.
  const LoadCase& c = GetParam();
  Settings& s = t.context.settings;
  s.PortNumber = c.port;
  s.SpeedIndex = c.speed;
  s.UiLanguage = c.language;
  s.HtmlOption = c.html;
  s.JpegOutput = testing::FormatOfNumber(c.jpeg);
  Load();
  EXPECT_EQ(Child<QComboBox>(W(), "cmbPort")->currentText(), c.portEntry);
  EXPECT_EQ(Child<QComboBox>(W(), "cmbBaudRate")->currentText(), c.speedEntry);
  EXPECT_EQ(Child<QRadioButton>(W(), "optSONY")->isChecked(), c.sony);
  EXPECT_EQ(Child<QRadioButton>(W(), "optJPEG")->isChecked(), !c.sony);
  EXPECT_EQ(Child<QCheckBox>(W(), "chkHTML")->isEnabled(), c.htmlEnabled);
  EXPECT_EQ(Child<QCheckBox>(W(), "chkHTML")->isChecked(), c.htmlTicked);
  EXPECT_EQ(Child<QPushButton>(W(), "cmdEnd")->text(), QString::fromUtf8(c.cmdEnd));
  EXPECT_EQ(s.PortNumber, c.portAfter);
  EXPECT_EQ(s.SpeedIndex, c.speedAfter);
  EXPECT_EQ(s.UiLanguage, c.language);  // kept as read, 5 included
  EXPECT_EQ(s.HtmlOption, c.htmlAfter);
  EXPECT_EQ(s.JpegOutput, testing::FormatOfNumber(c.jpegAfter));
}

// Port 9 and speed -1 have no entry, so COM 1 and index 2 are selected and stored. JpegOutput 7
// shows as SMP(SONY) and is stored as 0. HtmlOption 2 leaves the box without a tick, yet stays 2.
// Language 5 shows English and stays 5.
INSTANTIATE_TEST_SUITE_P(
    Files, MainWindowLoad,
    ::testing::Values(LoadCase{"Defaults", 1, 2, 1, 1, 1, "COM 1", " 38400 bps", false, true, true,
                               "Exit", 1, 2, 1, 1},
                      LoadCase{"Japanese", 3, 0, 0, 0, 1, "COM 3", "  9600 bps", false, true, false,
                               "終了", 3, 0, 0, 1},
                      LoadCase{"UiLanguage5", 5, 1, 5, 1, 1, "COM 5", " 19200 bps", false, true,
                               true, "Exit", 5, 1, 1, 1},
                      LoadCase{"JpegOutput7", 1, 2, 1, 1, 7, "COM 1", " 38400 bps", true, false,
                               true, "Exit", 1, 2, 1, 0},
                      LoadCase{"HtmlOption2", 1, 2, 1, 2, 1, "COM 1", " 38400 bps", false, true,
                               false, "Exit", 1, 2, 2, 1},
                      // Values the lists have no entry for select the default entry.
                      LoadCase{"PortAndSpeedOutOfRange", 9, -1, 1, 1, 1, "COM 1", " 38400 bps",
                               false, true, true, "Exit", 1, 2, 1, 1},
                      LoadCase{"PortZeroSpeedThree", 0, 3, 1, 1, 1, "COM 1", " 38400 bps", false,
                               true, true, "Exit", 1, 2, 1, 1}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// Opens the context menu of `on` as a right-click does, hands it to `use`
// while it is open and closes it; false when no menu opened.
bool OpenContextMenu(QWidget* on, const std::function<void(QMenu&)>& use) {
  bool shown = false;
  // Queued before the event is sent: an open menu runs its own event loop, and sendEvent returns
  // after that loop ends. The callback therefore runs inside the loop, while the menu is the
  // active popup, and `shown` is already set when it is read below.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    shown = true;
    use(*menu);
    // Closing the menu ends its loop and lets sendEvent return. This is reached even when an
    // ASSERT in `use` fails, because that returns from `use` alone.
    menu->close();
  });
  // The event carries the same point twice, in the widget's coordinates and in those of the
  // screen.
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3), on->mapToGlobal(QPoint(3, 3)));
  QApplication::sendEvent(on, &event);
  return shown;
}

// The HTML box's menu (the format frame's) holds "Make a gallery", which the
// window keeps in tovrex-options.ini at once.
TEST_F(MainWindow, HtmlBoxMenuTurnsTheGalleryOnAndKeepsIt) {
  // Set to a file in the test's own folder before any menu action, because each change is written
  // at once.
  t.context.optionsFile = t.Folder() + "tovrex-options.ini";
  Load();
  testing::ShowAndActivate(W());
  auto* html = Child<QCheckBox>(W(), "chkHTML");
  const auto openMenu = OpenContextMenu;
  QStringList items;
  ASSERT_TRUE(openMenu(html, [&](QMenu& menu) {
    EXPECT_EQ(menu.objectName(), "mnuFormat");
    for (QAction* a : menu.actions()) items << a->objectName() + " " + a->text();
    auto* gallery = menu.findChild<QAction*>("actGallery");
    ASSERT_NE(gallery, nullptr);
    EXPECT_TRUE(gallery->isCheckable());
    EXPECT_FALSE(gallery->isChecked());
    EXPECT_TRUE(gallery->isEnabled());
    // Triggering the action while the menu is open stands for the user's click; the check of the
    // option and the file follows after the menu has closed.
    gallery->trigger();
  }));
  EXPECT_EQ(items, (QStringList{"actExif Exif in JPEG files (shot time for photo programs)",
                                "actKeepCameraFile Keep the camera file too",
                                "actGallery Make a gallery", "actFileNames File names"}));
  EXPECT_TRUE(t.context.options.gallery);
  // Opened in binary so that the line ends stay as written: the search below includes \r\n.
  std::ifstream in(t.context.optionsFile, std::ios::binary);
  const std::string kept((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(kept.find("gallery=1\r\n"), std::string::npos) << kept;

  // In Japanese, and the camera-file format keeps it: a gallery shows both
  // formats. The HTML box is greyed out then; the frame holds the menu.
  ClickOn(Child<QRadioButton>(W(), "optSONY"));
  // No flag is clicked here. The menu must take its texts from the setting as it stands when it
  // opens.
  t.context.settings.UiLanguage = 0;
  ASSERT_TRUE(openMenu(Child<QGroupBox>(W(), "fraOutKeisiki"), [&](QMenu& menu) {
    auto* gallery = menu.findChild<QAction*>("actGallery");
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(gallery->text(), QString::fromUtf8("ギャラリーを作る"));
    EXPECT_TRUE(gallery->isChecked());
    EXPECT_TRUE(gallery->isEnabled());
    gallery->trigger();
  }));
  // The action was on, so triggering it a second time turns the option off.
  EXPECT_FALSE(t.context.options.gallery);
}

// The format frame's menu keeps the camera file beside each JPEG and names
// the pictures by a preset; both are kept in tovrex-options.ini at once.
TEST_F(MainWindow, FormatMenuKeepsTheCameraFileAndANamePreset) {
  t.context.optionsFile = t.Folder() + "tovrex-options.ini";
  Load();
  testing::ShowAndActivate(W());
  auto* frame = Child<QGroupBox>(W(), "fraOutKeisiki");
  const auto openMenu = [&](const std::function<void(QMenu&)>& use) {
    return OpenContextMenu(frame, use);
  };
  // Reads the file afresh on each call, so every check sees what the latest menu action has
  // written.
  const auto kept = [&] {
    std::ifstream in(t.context.optionsFile, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  ASSERT_TRUE(openMenu([&](QMenu& menu) {
    auto* camera = menu.findChild<QAction*>("actKeepCameraFile");
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->isCheckable());
    EXPECT_FALSE(camera->isChecked());
    EXPECT_TRUE(camera->isEnabled());
    camera->trigger();
  }));
  EXPECT_TRUE(t.context.options.cameraFileToo);
  EXPECT_NE(kept().find("camerafile=1\r\n"), std::string::npos) << kept();

  QStringList presets;
  ASSERT_TRUE(openMenu([&](QMenu& menu) {
    auto* names = menu.findChild<QMenu*>("mnuFileNames");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->title(), "File names");
    for (QAction* a : names->actions()) {
      // The chosen preset is marked in the text, so one list comparison covers order, names,
      // captions and which one is chosen.
      presets << a->objectName() + " " + a->text() + (a->isChecked() ? " (chosen)" : "");
    }
    names->findChild<QAction*>("actNameShotFolders")->trigger();
  }));
  EXPECT_EQ(presets, (QStringList{"actNameCopyTime The copy time (75NE07K) (chosen)",
                                  "actNameShotTime 1997-05-23 14.07.41",
                                  "actNameShotFolders 1997/05/1997-05-23 14.07.41"}));
  // With this pattern the example shot time gives 1997/05/1997-05-23 14.07.41: the slashes make a
  // folder for the year and one for the month, and the rest is the file name.
  EXPECT_EQ(t.context.options.namePattern, "%Y/%m/%Y-%m-%d %H.%M.%S");
  EXPECT_NE(kept().find("filenames=%Y/%m/%Y-%m-%d %H.%M.%S\r\n"), std::string::npos) << kept();
  EXPECT_EQ(t.ReadSettingsFile(), "") << "TOVREX.INI keeps its seven lines for itself";

  // Camera files alone have nothing to keep beside them; in Japanese.
  ClickOn(Child<QRadioButton>(W(), "optSONY"));
  t.context.settings.UiLanguage = 0;
  ASSERT_TRUE(openMenu([&](QMenu& menu) {
    auto* camera = menu.findChild<QAction*>("actKeepCameraFile");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->text(), QString::fromUtf8("カメラのファイルも残す"));
    // The action is greyed out but keeps its tick, as the HTML box does, so the choice is there
    // again when JPEG is chosen.
    EXPECT_FALSE(camera->isEnabled());
    EXPECT_TRUE(camera->isChecked());
    auto* names = menu.findChild<QMenu*>("mnuFileNames");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->title(), QString::fromUtf8("ファイル名"));
    EXPECT_TRUE(names->findChild<QAction*>("actNameShotFolders")->isChecked());
    names->findChild<QAction*>("actNameCopyTime")->trigger();
  }));
  EXPECT_EQ(t.context.options.namePattern, "%t");
}

TEST_F(MainWindow, ChoosingASpeedSetsItAndMovesTheFocusToCopy) {
  Load();
  testing::ShowAndActivate(W());
  auto* speeds = Child<QComboBox>(W(), "cmbBaudRate");
  // The focus is put on the list first, so that its move to the copy button can only come from the
  // choice of a speed.
  speeds->setFocus();
  speeds->setCurrentIndex(1);
  EXPECT_EQ(t.context.settings.SpeedIndex, 1);
  EXPECT_EQ(QApplication::focusWidget(), Child<QWidget>(W(), "cmdReadDSC"));
  // The file keeps the old speed until a copy starts or the program ends.
  EXPECT_EQ(t.ReadSettingsFile(), "");

  Child<QComboBox>(W(), "cmbPort")->setCurrentIndex(3);
  // The port is stored as its number and the speed as its index: entry 3 of the ports is stored as
  // 4, while entry 1 of the speeds above is stored as 1.
  EXPECT_EQ(t.context.settings.PortNumber, 4);
}

TEST_F(MainWindow, FocusStartsOnExitAndFollowsTheOrder) {
  Load();
  testing::ShowAndActivate(W());
  const char* const order[] = {"cmdEnd",  "optJPEG",    "optSONY", "cmdSelCopy",
                               "chkHTML", "cmdReadDSC", "cmbPort", "cmbBaudRate"};
  EXPECT_EQ(QApplication::focusWidget()->objectName(), order[0]);
  // The chain of the controls that take the focus.
  QWidget* at = Child<QWidget>(W(), order[0]);
  for (std::size_t i = 1; i < std::size(order); ++i) {
    // Qt's focus chain also holds widgets that never take the focus, such as plain labels and
    // frames, so those are stepped over.
    at = at->nextInFocusChain();
    while (at->focusPolicy() == Qt::NoFocus) at = at->nextInFocusChain();
    EXPECT_EQ(at->objectName(), order[i]);
  }
  // The Tab key walks it; the selected option of the two takes the focus for
  // its group. The flag of the language and the output folder come after the
  // lists.
  const QString flag = t.context.settings.UiLanguage == 0 ? "imgFlagJP" : "imgFlagUS";
  QStringList walked;
  // Nine stops make one round, optSONY being left out because its group is a single stop. The
  // tenth press shows that the walk starts over at optJPEG.
  for (int i = 0; i < 10; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    walked << QApplication::focusWidget()->objectName();
  }
  EXPECT_EQ(walked.join(' ').toStdString(),
            "optJPEG cmdSelCopy chkHTML cmdReadDSC cmbPort cmbBaudRate " + flag.toStdString() +
                " lblFileDir cmdEnd optJPEG");
}

TEST_F(MainWindow, SavedPositionOffTheScreenComesBack) {
  // A left edge far off the screen is pulled back to the right edge, while a top of 0 is raised to
  // one H, so both limits are checked at once.
  t.context.settings.WindowLeft = 1e9f;
  t.context.settings.WindowTop = 0;
  Load();
  const LayoutUnit& u = t.context.unit;
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // The frame's right edge (a border on each side) ends on the screen's.
  const int border = std::max(1, W().style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth));
  // The position is converted from twips to whole pixels, so it may be one pixel off.
  EXPECT_NEAR(W().x() + W().width() + 2 * border, area.left() + area.width(), 1);
  EXPECT_EQ(W().y(), area.top() + u.ToPixelsY(u.CharHeight));
}

TEST_F(MainWindow, SavedPositionKeepsTheWholeFrameOnTheScreen) {
  // The window's own area would just fit above the bottom edge; its title
  // bar and border would not.
  Load();
  // The first Load is there for the geometry: the saved top below is worked out from the window's
  // real height.
  const LayoutUnit& u = t.context.unit;
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  t.context.settings.WindowLeft = 1500;
  // Top plus window height is one twip less than the screen area, so the content alone would fit.
  // A title bar of any height pushes the frame past the edge, and the second Load must move the
  // window up.
  t.context.settings.WindowTop =
      static_cast<float>(u.ToTwipsY(area.height()) - W().Geometry().windowHeight - 1);
  Load();
  const int title = W().style()->pixelMetric(QStyle::PM_TitleBarHeight);
  ASSERT_GT(title, 0);
  // QRect::bottom() is the last row inside the rectangle, hence the + 1 for the edge itself.
  EXPECT_LE(W().y() + W().height() + title, area.bottom() + 1);
}

TEST_F(MainWindow, ExitWritesThePositionAndTheSettingsAndEnds) {
  // 1500 and 3000 twips are exactly 100 and 200 pixels, so they survive the way to pixels and back
  // without rounding. That allows the whole file to be compared as text.
  t.context.settings.WindowLeft = 1500;
  t.context.settings.WindowTop = 3000;
  t.context.settings.UiLanguage = 5;
  Load();
  ClickOn(Child<QPushButton>(W(), "cmdEnd"));
  EXPECT_EQ(t.programEnds, std::vector<int>{0});
  Settings expected = t.context.settings;
  expected.WindowLeft = 1500;
  expected.WindowTop = 3000;
  EXPECT_EQ(t.ReadSettingsFile(), FormatSettingsFile(expected));
  // The unknown language 5 was shown as English but must be written back as read.
  EXPECT_NE(t.ReadSettingsFile().find(" 5 \r\n"), std::string::npos);
}

TEST_F(MainWindow, ClosedByTheWindowManagerEndsTheSameWay) {
  Load();
  testing::ShowAndActivate(W());
  // Moved after it was shown, so the file must hold the position at closing time and not the one
  // it was loaded with.
  W().move(W().pos() + QPoint(10, 20));
  const QPoint moved = W().pos();
  EXPECT_TRUE(W().close());
  EXPECT_EQ(t.programEnds, std::vector<int>{0});
  const std::optional<Settings> written = ParseSettingsFile(t.ReadSettingsFile());
  ASSERT_TRUE(written.has_value());
  // Positions are stored in twips, 15 to the pixel: a move by 10 and 20 pixels changes them by 150
  // and 300.
  EXPECT_EQ(written->WindowLeft, moved.x() * 15);
  EXPECT_EQ(written->WindowTop, moved.y() * 15);
}

TEST_F(MainWindow, ExitReportsASettingsFileThatCannotBeWrittenAndStillEnds) {
  testing::ReadOnlyFolder folder;
  // Where the folder cannot be made read-only, writing would succeed and the test would prove
  // nothing, so it is skipped with the reason.
  if (!folder.Lock()) GTEST_SKIP() << folder.Reason();
  t.context.settingsFile = folder.Path() + "/TOVREX.INI";
  Load();
  ClickOn(Child<QPushButton>(W(), "cmdEnd"));
  ASSERT_EQ(t.boxes.Boxes().size(), 1u);
  EXPECT_EQ(t.boxes.Boxes()[0].title, "File Error");
  // The failure is reported once and the exit code stays 0. The full copy below treats the same
  // failure as an error and ends with another code.
  EXPECT_EQ(t.programEnds, std::vector<int>{0});
}

// ---- The copy buttons --------------------------------------------------------

struct CopyButton {
  const char* name;
  CopyMode copyMode;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const CopyButton& c, std::ostream* os) { *os << c.name; }

// Runs each test below once for the full copy and once for the selective copy; what differs is the
// control name and the mode handed to the transfer window.
class MainWindowCopy : public MainWindow, public ::testing::WithParamInterface<CopyButton> {};

TEST_P(MainWindowCopy, WritesSettingsOpensThePortAndHandsOver) {
  t.context.settings.PortNumber = 3;
  t.context.settings.SpeedIndex = 1;
  Load();
  std::string fileAtOpen;
  // Reads the settings file at the moment the port is opened. This proves the order: the settings
  // are on the disk before the port is touched.
  port.onOpen = [&]() { fileAtOpen = t.ReadSettingsFile(); };
  ClickOn(Child<QPushButton>(W(), GetParam().name));
  EXPECT_EQ(fileAtOpen, FormatSettingsFile(t.context.settings));
  // The pair is the port number and the speed index, as set above.
  EXPECT_EQ(port.openedWith, (std::vector<std::pair<int, int>>{{3, 1}}));
  EXPECT_EQ(port.initSequences, 1);
  EXPECT_EQ(transfer.modes, std::vector<CopyMode>{GetParam().copyMode});
  EXPECT_EQ(transfer.htmlOutput, std::vector<bool>{true});
  EXPECT_TRUE(t.boxes.Boxes().empty());
  EXPECT_TRUE(t.programEnds.empty());
}

TEST_P(MainWindowCopy, PortThatDoesNotOpenShowsE01InTheCurrentLanguage) {
  port.result = PortOpening::NotOpen;
  t.context.settings.UiLanguage = 0;
  Load();
  ClickOn(Child<QPushButton>(W(), GetParam().name));
  // The language changes between two clicks on the same window, so the message must look it up
  // each time it is shown.
  t.context.settings.UiLanguage = 1;
  ClickOn(Child<QPushButton>(W(), GetParam().name));
  ASSERT_EQ(t.boxes.Boxes().size(), 2u);
  for (const testing::ShownBox& box : t.boxes.Boxes()) {
    EXPECT_EQ(box.title, "TOVREX");
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
  }
  // The device and the system's reason follow the message, as with the
  // other port failures.
  EXPECT_EQ(t.boxes.Boxes()[0].text,
            "**E01** \n他にポートを使用しているソフトが\n動いていると思われます。\n"
            "/dev/ttyUSB9: not a terminal (Inappropriate ioctl for device)");
  EXPECT_EQ(t.boxes.Boxes()[1].text,
            "**E01** \nCan't open communication port.\n"
            "/dev/ttyUSB9: not a terminal (Inappropriate ioctl for device)");
  // A port that did not open gets no start sequence and no transfer window, and the program goes
  // on running.
  EXPECT_EQ(port.initSequences, 0);
  EXPECT_TRUE(transfer.modes.empty());
  EXPECT_TRUE(t.programEnds.empty());
}

TEST_P(MainWindowCopy, PortFailureThatEndsTheProgramStopsTheButton) {
  port.result = PortOpening::Ending;
  Load();
  ClickOn(Child<QPushButton>(W(), GetParam().name));
  ASSERT_EQ(t.boxes.Boxes().size(), 1u);
  // rfind with position 0 tests whether the text starts with these words; what follows them is
  // left open.
  EXPECT_EQ(t.boxes.Boxes()[0].text.rfind("PORT Open Error (2)", 0), 0u);
  // The end of the program is counted by the fake port here. The button must do nothing more
  // afterwards, neither the start sequence nor the hand-over.
  EXPECT_EQ(port.programEnds, 1);
  EXPECT_EQ(port.initSequences, 0);
  EXPECT_TRUE(transfer.modes.empty());
}

TEST_P(MainWindowCopy, ClicksWhileTheTransferWindowLoadsAreIgnored) {
  Load();
  // Runs while the transfer window is being opened, that is, inside the first click. Both buttons
  // are tried, because either of them would open the port a second time.
  transfer.whileLoading = [&]() {
    ClickOn(Child<QPushButton>(W(), "cmdReadDSC"));
    ClickOn(Child<QPushButton>(W(), "cmdSelCopy"));
  };
  ClickOn(Child<QPushButton>(W(), GetParam().name));
  EXPECT_EQ(port.openedWith.size(), 1u);
  EXPECT_EQ(transfer.modes, std::vector<CopyMode>{GetParam().copyMode});
  // Once the hand-over is done, the buttons work again.
  transfer.whileLoading = nullptr;
  ClickOn(Child<QPushButton>(W(), GetParam().name));
  // A second opening shows that the block was lifted after the first hand-over and does not last
  // for the life of the window.
  EXPECT_EQ(port.openedWith.size(), 2u);
}

TEST_P(MainWindowCopy, FolderThatCannotTakePicturesIsToldBeforeThePortOpens) {
  testing::ReadOnlyFolder locked;
  if (!locked.Lock()) GTEST_SKIP() << locked.Reason();
  // The folder is made now and removed after Load, so it disappears while the window is already
  // running.
  const std::string gone = t.Folder() + "gone";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(gone)));
  Load();
  struct Case {
    std::string folder;
    int language;
    std::string text;
  };
  // Two reasons in two languages. The text for the locked folder also carries the system's reason,
  // which stays in English in both.
  const Case cases[] = {
      {locked.Path(), 1,
       "The output folder cannot be written: " + locked.Path() + "\nRead-only file system"},
      {locked.Path(), 0,
       "出力先のフォルダに書き込めません: " + locked.Path() + "\nRead-only file system"},
      {gone, 1, "The output folder no longer exists: " + gone},
      {gone, 0, "出力先のフォルダがもうありません: " + gone},
  };
  // Chosen while it was there, deleted since.
  ASSERT_TRUE(QDir(QString::fromStdString(gone)).removeRecursively());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    t.boxes.Clear();
    t.context.settings.OutputFolder = c.folder;
    t.context.settings.UiLanguage = static_cast<std::int16_t>(c.language);
    ClickOn(Child<QPushButton>(W(), GetParam().name));
    ASSERT_EQ(t.boxes.Boxes().size(), 1u);
    EXPECT_EQ(t.boxes.Boxes()[0].text, c.text);
    EXPECT_EQ(t.boxes.Boxes()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(t.boxes.Boxes()[0].title, "TOVREX");
  }
  // Checked after all four clicks: a folder that fails the check stops the copy before the port is
  // opened, and the program goes on.
  EXPECT_TRUE(port.openedWith.empty());
  EXPECT_TRUE(transfer.modes.empty());
  EXPECT_TRUE(t.programEnds.empty());
  // A folder that can be written: the copy goes ahead.
  t.context.settings.OutputFolder = t.Folder();
  ClickOn(Child<QPushButton>(W(), GetParam().name));
  EXPECT_EQ(port.openedWith.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Buttons, MainWindowCopy,
                         ::testing::Values(CopyButton{"cmdReadDSC", CopyMode::Full},
                                           CopyButton{"cmdSelCopy", CopyMode::Selective}),
                         [](const ::testing::TestParamInfo<CopyButton>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(MainWindow, FullCopyWithUnwritableSettingsShowsE03AndEnds) {
  testing::ReadOnlyFolder folder;
  if (!folder.Lock()) GTEST_SKIP() << folder.Reason();
  t.context.settingsFile = folder.Path() + "/TOVREX.INI";
  Load();
  ClickOn(Child<QPushButton>(W(), "cmdReadDSC"));
  ASSERT_EQ(t.boxes.Boxes().size(), 1u);
  // The failed write is reported with its number, here 70, as a critical error. The port stays
  // closed and the program ends with a code other than 0.
  EXPECT_EQ(t.boxes.Boxes()[0].text, "**E03** \n COPY ERROR (70)");
  EXPECT_EQ(t.boxes.Boxes()[0].icon, QMessageBox::Critical);
  EXPECT_EQ(t.boxes.Boxes()[0].title, "TOVREX");
  EXPECT_TRUE(port.openedWith.empty());
  ASSERT_EQ(t.programEnds.size(), 1u);
  EXPECT_NE(t.programEnds[0], 0);
}

TEST_F(MainWindow, SelectiveCopyWithUnwritableSettingsOpensThePortAllTheSame) {
  testing::ReadOnlyFolder folder;
  if (!folder.Lock()) GTEST_SKIP() << folder.Reason();
  t.context.settingsFile = folder.Path() + "/TOVREX.INI";
  Load();
  ClickOn(Child<QPushButton>(W(), "cmdSelCopy"));
  // Unlike the full copy above, the selective copy says nothing about the settings file it could
  // not write and carries on to the transfer window.
  EXPECT_TRUE(t.boxes.Boxes().empty());
  EXPECT_EQ(port.openedWith.size(), 1u);
  EXPECT_EQ(transfer.modes, std::vector<CopyMode>{CopyMode::Selective});
}

TEST_F(MainWindow, TransferWindowThatUnloadsWhileLoading) {
  transfer.failure = FailWindowUnloaded;
  Load();
  ClickOn(Child<QPushButton>(W(), "cmdSelCopy"));
  // The same failure has two outcomes. A selective copy takes it silently and leaves the program
  // running; a full copy reports it as E03 with the number 364.
  EXPECT_TRUE(t.boxes.Boxes().empty());
  EXPECT_TRUE(t.programEnds.empty());
  ClickOn(Child<QPushButton>(W(), "cmdReadDSC"));
  ASSERT_EQ(t.boxes.Boxes().size(), 1u);
  EXPECT_EQ(t.boxes.Boxes()[0].text, "**E03** \n COPY ERROR (364)");
}

TEST_F(MainWindow, HiddenWhileTheTransferWindowIsOpenAndShownAgain) {
  Load();
  testing::ShowAndActivate(W());
  W().HideMainWindow();
  EXPECT_FALSE(W().isVisible());
  // Changed while the window is hidden, to show that ShowMainWindow renews the folder label and
  // not just the window's visibility.
  t.context.settings.OutputFolder = "/changed/elsewhere";
  W().ShowMainWindow();
  EXPECT_TRUE(W().isVisible());
  EXPECT_EQ(Child<QLabel>(W(), "lblFileDir")->text(), "/changed/elsewhere");
}

// ---- The output folder -------------------------------------------------------

TEST_F(MainWindow, FolderLabelsOpenTheFolderWindowAndShowItsChoice) {
  Load();
  testing::ShowAndActivate(W());
  for (const char* label : {"lblFileDir", "lblDirc"}) {
    ClickOn(Child<QLabel>(W(), label));
    FrmSetDir* folderWindow = folders.Current();
    ASSERT_NE(folderWindow, nullptr) << label;
    // The main window stays usable while the folder window is open.
    EXPECT_TRUE(W().isEnabled());
    // A different folder for each label, so the second round cannot pass on the text left by the
    // first.
    const std::string sub = t.Folder() + label;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(sub)));
    t.context.settings.OutputFolder = sub;
    // The setting was changed behind the folder window's back. Activating it makes it take up the
    // new folder, which OK then stores and shows in the main window.
    folderWindow->Activate();
    ClickOn(Child<QPushButton>(*folderWindow, "cmdOK"));
    EXPECT_EQ(t.context.settings.OutputFolder, sub);
    EXPECT_EQ(Child<QLabel>(W(), "lblFileDir")->text().toStdString(), sub) << label;
    // Handles the events left over from closing the folder window before the next label opens one.
    QApplication::processEvents();
  }
}

TEST_F(MainWindow, ActivationShowsTheCurrentOutputFolder) {
  Load();
  testing::ShowAndActivate(W());
  // A second window takes the activation away, so that going back to the main window is a real
  // activation and triggers the update of the label.
  QWidget other;
  testing::ShowAndActivate(other);
  t.context.settings.OutputFolder = "/somewhere/else";
  testing::ShowAndActivate(W());
  EXPECT_EQ(Child<QLabel>(W(), "lblFileDir")->text(), "/somewhere/else");
}

}  // namespace
}  // namespace tovrex
