// The controls of the transfer window: names, colours, what is shown when
// the window is created, the captions in both languages and how a cell is
// drawn before and after its picture has been copied.

#include <QGroupBox>
#include <QImage>
#include <QTest>

#include "transfer_test_fixture.h"
#include "ui/common/colours.h"

namespace tovrex::testing {
namespace {

using Commands = std::vector<std::string>;

// Tries each widget kind in turn, because Qt has no caption common to them all. Another kind of
// widget, or a null pointer, gives an empty string.
QString CaptionOf(const QWidget* w) {
  if (const auto* label = qobject_cast<const QLabel*>(w)) return label->text();
  if (const auto* button = qobject_cast<const QPushButton*>(w)) return button->text();
  if (const auto* frame = qobject_cast<const QGroupBox*>(w)) return frame->title();
  return {};
}

// One row of the expected look. Fields left out keep their defaults, and an invalid text colour
// means the colour is not checked. The alignment counts for labels alone, so rows for buttons and
// frames may leave it empty.
struct ControlCase {
  const char* name;
  const char* parent;  // objectName of the parent
  bool hidden;
  QColor background;  // invalid: no background of its own
  Qt::Alignment alignment = {};
  QColor text = {};
};

// Builds the transfer window directly, without a camera and without calling show, so the state
// checked is what the constructor leaves behind.
TEST(TransferWindowControls, ControlsAsCreated) {
  WindowTestContext test;
  SerialCameraPort port(test.context);
  QtTransferOpener opener(port.Link());
  FolderWindows folders(test.context);
  CommDemo main(test.context, port, opener, folders);
  PictureTable pictures;
  FrmJusin w(port.Link(), pictures, main, CopyMode::Selective);

  const QColor orange(255, 128, 0), yellow(255, 255, 128), light(192, 255, 255),
      heading(128, 64, 0);
  const QColor none;
  // Numbered controls are sampled instead of listed in full. lblInfo_5 has its own row because it
  // is right-aligned while lblInfo_0 and lblInfo_4 are centred.
  const ControlCase cases[] = {
      {"lblDirc", "frmJusin", false, orange, Qt::AlignRight},
      {"lblFileDir", "frmJusin", false, orange, Qt::AlignLeft},
      {"fraCyber", "frmJusin", false, QColor(128, 64, 64), {}, Qt::black},
      {"lblP_1", "fraCyber", true, QColor(192, 192, 192), Qt::AlignHCenter},
      {"lblP_110", "fraCyber", true, QColor(192, 192, 192), Qt::AlignHCenter},
      {"cmdCancelAll", "fraCyber", true, none},
      {"cmdSelectAll", "fraCyber", true, none},
      {"lblOutFile", "frmJusin", true, yellow, Qt::AlignLeft},
      {"lblStatus", "frmJusin", true, yellow, Qt::AlignRight},
      {"fraInfo", "frmJusin", true, light},
      {"lblC_0", "fraInfo", false, none, Qt::AlignRight, heading},
      {"lblC_5", "fraInfo", false, none, Qt::AlignRight, heading},
      {"lblInfo_0", "fraInfo", false, SystemWindowBackground(), Qt::AlignHCenter},
      {"lblInfo_4", "fraInfo", false, SystemWindowBackground(), Qt::AlignHCenter},
      {"lblInfo_5", "fraInfo", false, SystemWindowBackground(), Qt::AlignRight},
      {"fraSpace", "frmJusin", true, light},
      {"lblC2", "fraSpace", false, none, Qt::AlignRight, heading},
      {"lblC3", "fraSpace", false, none, Qt::AlignRight, heading},
      {"lblSpace", "fraSpace", false, SystemWindowBackground(), Qt::AlignRight},
      {"lblTotSize", "fraSpace", false, SystemWindowBackground(), Qt::AlignRight},
      {"cmdCancel", "frmJusin", false, none},
      {"cmdStartCopy", "frmJusin", true, none},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* control = Child<QWidget>(w, c.name);
    // A missing control ends the whole test here, since the checks below would use a null pointer.
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parentWidget()->objectName().toStdString(), c.parent);
    // isHidden tells a control hidden by itself from one whose window or frame is merely not shown
    // yet. So lblInfo_0 counts as not hidden although its parent fraInfo is.
    EXPECT_EQ(control->isHidden(), c.hidden);
    // A label without a background of its own must let its parent show through. Buttons without
    // one are not checked at all.
    if (c.background.isValid()) {
      EXPECT_TRUE(control->autoFillBackground());
      EXPECT_EQ(control->palette().color(QPalette::Window), c.background);
    } else if (qobject_cast<QLabel*>(control) != nullptr) {
      EXPECT_FALSE(control->autoFillBackground());
    }
    if (auto* label = qobject_cast<QLabel*>(control)) {
      // The mask drops the vertical bits: a label set to AlignRight | AlignVCenter compares equal
      // to AlignRight.
      EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, c.alignment);
      // Folder paths and camera texts are never taken for markup.
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    if (c.text.isValid()) {
      EXPECT_EQ(control->palette().color(QPalette::WindowText), c.text);
    }
  }
  EXPECT_TRUE(w.autoFillBackground());
  EXPECT_EQ(w.palette().color(QPalette::Window), QColor(0, 64, 64));
  // Cells are numbered from 1, and the number in the object name must match the number displayed.
  for (int k = 1; k <= kCellCount; ++k) {
    const auto* cell = Child<QLabel>(w, ("lblP_" + std::to_string(k)).c_str());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(), QString::number(k));
    EXPECT_EQ(cell->frameShape(), QFrame::Box);
  }
  // The interval of one second is already set while the timer is still stopped.
  const auto* timer = w.findChild<QTimer*>(QStringLiteral("timJusin"));
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(timer->isActive());
  EXPECT_EQ(timer->interval(), 1000);
}

struct CaptionCase {
  int uiLanguage;
  std::vector<std::pair<const char*, const char*>> captions;  // "" names the window
};

// GoogleTest finds this function through the namespace of the type and uses it to describe the
// parameter. Without it a failure would show the struct as raw bytes.
void PrintTo(const CaptionCase& c, std::ostream* out) { *out << "UiLanguage " << c.uiLanguage; }

class TransferWindowCaptions : public TransferWindowTest,
                               public ::testing::WithParamInterface<CaptionCase> {};

// The language has to be set before StartCamera, which already shows the main window.
TEST_P(TransferWindowCaptions, EveryCaptionInTheLanguage) {
  context.settings.UiLanguage = static_cast<std::int16_t>(GetParam().uiLanguage);
  StartCamera({"--pictures", "0"});
  ClickMain("cmdReadDSC");  // the full copy's load step sets every caption
  ASSERT_NE(Window(), nullptr);
  for (const auto& [name, caption] : GetParam().captions) {
    SCOPED_TRACE(name);
    // A control that is not found arrives in CaptionOf as null and becomes an empty caption, so
    // the comparison below fails as well as the lookup.
    const QString shown =
        *name == '\0' ? Window()->windowTitle() : CaptionOf(Control<QWidget>(name));
    // toStdString gives UTF-8, so this source must stay in UTF-8 for the Japanese captions to
    // match.
    EXPECT_EQ(shown.toStdString(), caption);
  }
  EXPECT_EQ(Control<QLabel>("lblFileDir")->text().toStdString(), context.settings.OutputFolder);
  // Closes the window before the fixture is torn down. The wait is cut to 5 seconds from the
  // default of 60.
  Click("cmdCancel");
  EXPECT_TRUE(WaitUntilClosed(std::chrono::seconds(5)));
}

// The two long lists name the same controls, so a caption added to one belongs in the other too.
// The cell number 42 reads the same in both languages.
INSTANTIATE_TEST_SUITE_P(
    Languages, TransferWindowCaptions,
    ::testing::Values(CaptionCase{0,
                                  {{"", "DSC-F1 データ読込み"},
                                   {"lblDirc", "出力先> "},
                                   {"fraCyber", "読込み状況"},
                                   {"fraSpace", "ディスク容量(byte)"},
                                   {"cmdCancel", "中止"},
                                   {"cmdStartCopy", "コピー開始"},
                                   {"lblC_0", "撮影日"},
                                   {"lblC_1", "時間"},
                                   {"lblC_2", "品質"},
                                   {"lblC_3", "ｼｬｯﾀｰ"},
                                   {"lblC_4", "ﾌﾗｯｼｭ"},
                                   {"lblC_5", "ｻｲｽﾞ"},
                                   {"lblC2", "空き"},
                                   {"lblC3", "ｺﾋﾟｰｻｲｽﾞ"},
                                   {"cmdSelectAll", "全て選択"},
                                   {"cmdCancelAll", "全て解除"},
                                   {"lblP_42", "42"}}},
                      CaptionCase{1,
                                  {{"", "DSC-F1 Data Read"},
                                   {"lblDirc", "  Dir.> "},
                                   {"fraCyber", "Status"},
                                   {"fraSpace", "Disk Space(byte)"},
                                   {"cmdCancel", "Cancel"},
                                   {"cmdStartCopy", "GO!"},
                                   {"lblC_0", "ShotDate"},
                                   {"lblC_1", "Time"},
                                   {"lblC_2", "Quality"},
                                   {"lblC_3", "Speed"},
                                   {"lblC_4", "Flash"},
                                   {"lblC_5", "Size"},
                                   {"lblC2", "Free"},
                                   {"lblC3", "Tot.Size"},
                                   {"cmdSelectAll", "Select All"},
                                   {"cmdCancelAll", "Release All"},
                                   {"lblP_42", "42"}}},
                      // Any language number but 0 is English.
                      CaptionCase{7, {{"", "DSC-F1 Data Read"}, {"cmdStartCopy", "GO!"}}}));

// Reads colours back from a grabbed image of the window, so the tests see what is really painted
// and not just the attributes kept for a cell.
class TransferWindowDrawing : public TransferWindowTest {
 protected:
  // The colour on screen just inside the corner of cell k, clear of its
  // border and its number.
  QColor DrawnColour(const QImage& image, int k) {
    return ColourAt(image, Cell(k)->mapTo(Window(), QPoint(3, 3)));
  }
  // The frame's own colour on screen, left of the grid.
  QColor FrameColour(const QImage& image) {
    // Relies on cell 1 standing in the leftmost column with more than 6 pixels of bare frame
    // beside it.
    return ColourAt(image, Cell(1)->mapTo(Window(), QPoint(-6, 3)));
  }
  // Takes a point in window coordinates, while the image is measured in device pixels. At a ratio
  // of 2 the point (103, 53) is read at (206, 106).
  QColor ColourAt(const QImage& image, QPoint at) {
    return image.pixelColor(at * image.devicePixelRatio());
  }
};

// Brings three cells into different states: 1 is copied, 2 is selected after the copy and 3 is
// left alone. Their colours are then compared in one image.
TEST_F(TransferWindowDrawing, PendingCellsAreFilledAndCopiedOnesShowTheFrame) {
  StartCamera({"--pictures", "12", "--picture-size", "3000"});
  ClickMain("cmdSelCopy");
  ASSERT_NE(Window(), nullptr);
  ClickCell(1);
  Click("cmdStartCopy");
  // The list must hold this one box and no other, so an error box during the copy fails the test
  // too. It is read right after the click, with no wait in between.
  ASSERT_EQ(BoxTexts(), Commands{"Finished!"});
  ClickCell(2);
  // Cells 11 and 12 are shown on the second row, 13 is not.
  EXPECT_EQ(Cell(11)->x(), Cell(1)->x());
  // The same x with a larger y puts cell 11 directly below cell 1, so a row holds ten cells.
  EXPECT_GT(Cell(11)->y(), Cell(1)->y());
  EXPECT_TRUE(Cell(13)->isHidden());

  // The image is a snapshot; later clicks do not alter it, which is why the last check grabs a new
  // one.
  const QImage image = Window()->grab().toImage();
  // The style shades the frame's RGB(128,64,64) a little; a copied cell shows just that.
  const QColor frame = FrameColour(image);
  // The differences of the three channels are added up: (124, 60, 60) gives 4 + 4 + 4 = 12 and
  // passes, (123, 60, 60) gives 13 and fails.
  EXPECT_LE(
      std::abs(frame.red() - 128) + std::abs(frame.green() - 64) + std::abs(frame.blue() - 64), 12);
  // Compared with the sampled frame colour, not with the nominal one, so the shading of the style
  // cancels out.
  EXPECT_EQ(DrawnColour(image, 1), frame);
  EXPECT_EQ(DrawnColour(image, 2), QColor(0, 255, 255));    // selected
  EXPECT_EQ(DrawnColour(image, 3), QColor(192, 192, 192));  // not selected
  // A click on the copied cell selects it without changing its drawing.
  ClickCell(1);
  // The colour attribute turns cyan while the cell stays unfilled, so the selection is kept but
  // cannot be seen on screen.
  EXPECT_EQ(LookOf(1), (CellLook{CellColour::Cyan, false}));
  EXPECT_EQ(DrawnColour(Window()->grab().toImage(), 1), frame);
}

}  // namespace
}  // namespace tovrex::testing
