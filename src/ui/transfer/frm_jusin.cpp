/*
 * Shows the picture cells, progress, picture details and free space of a copy, and links them to a
 * TransferWindowAdapter. Clicks, keys, timer ticks and activation go to the adapter through
 * Forward; the adapter answers through the view methods, which find the widget with WidgetOf and
 * change it. Since ProcessEvents can deliver new events inside a running handler, closing is split
 * in two: CloseWindow marks and hides the window, and DestroyWhenIdle deletes it once no handler
 * is left. The constructor builds the controls first, then the adapter, then the descriptions that
 * read from it; Load is a separate step after that.
 */
#include "ui/transfer/frm_jusin.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <array>
#include <cstddef>
#include <exception>

#include "common/debug_output.h"
#include "common/scope_exit.h"
#include "common/texts.h"
#include "pictures/name_pattern.h"
#include "ui/common/accessibility.h"
#include "ui/common/clickable_label.h"
#include "ui/common/colours.h"
#include "ui/common/elided_path.h"
#include "ui/common/fitted_number.h"
#include "ui/common/focus_ring.h"
#include "ui/common/message_box_sink.h"
#include "ui/common/named.h"
#include "ui/common/return_presses.h"
#include "ui/transfer/cell_description.h"
#include "ui/transfer/cell_grid_keys.h"

namespace tovrex {
namespace {

const QColor kWindowColour(0, 64, 64);
const QColor kFolderLabelColour(255, 128, 0);
const QColor kCellFrameColour(128, 64, 64);
const QColor kProgressColour(255, 255, 128);
const QColor kInfoFrameColour(192, 255, 255);
const QColor kHeadingColour(128, 64, 0);

constexpr int kTimerInterval = 1000;

// Texts from the camera or the file system are shown as they are, never
// taken for markup.
QLabel* PlainLabel(QLabel* label, Qt::Alignment alignment) {
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(alignment | Qt::AlignVCenter);
  return label;
}

QColor QColourOf(CellColour colour) {
  switch (colour) {
    case CellColour::Cyan:
      return QColor(0, 255, 255);
    case CellColour::Red:
      return QColor(255, 0, 0);
    case CellColour::Grey:
      break;
  }
  // Grey is also the result for a value outside the enumeration.
  return QColor(192, 192, 192);
}

// The label a control's index names; nothing past the row of labels.
template <std::size_t N>
QLabel* LabelAt(const std::array<QLabel*, N>& labels, int index) {
  // With six labels, index 6 or -1 gives nullptr, which the callers of WidgetOf test for.
  return index >= 0 && static_cast<std::size_t>(index) < N ? labels[static_cast<std::size_t>(index)]
                                                           : nullptr;
}

}  // namespace

// The window has no parent that would delete it; it deletes itself in DestroyWhenIdle. `host` is
// kept by reference and has to outlive it.
FrmJusin::FrmJusin(CameraLink& link, PictureTable& pictures, TransferHost& host, CopyMode mode)
    : QWidget(nullptr), host_(host) {
  setObjectName(QStringLiteral("frmJusin"));
  SetBackground(this, kWindowColour);

  lblDirc_ = Named(new ClickableLabel(this), "lblDirc");
  lblFileDir_ = Named(new ClickableLabel(this), "lblFileDir");
  PlainLabel(lblDirc_, Qt::AlignRight);
  PlainLabel(lblFileDir_, Qt::AlignLeft);
  // Caption and path act as one target: a click on either reaches the same handler.
  for (ClickableLabel* label : {lblDirc_, lblFileDir_}) {
    SetBackground(label, kFolderLabelColour);
    label->setCursor(Qt::PointingHandCursor);
    connect(label, &ClickableLabel::clicked, this,
            [this]() { Forward([](TransferWindowAdapter& m) { m.FolderLabelClicked(); }); });
  }

  fraCyber_ = Named(new QGroupBox(this), "fraCyber");
  SetBackground(fraCyber_, kCellFrameColour);
  SetTextColour(fraCyber_, Qt::black);
  for (const CellNumber k : AllCells()) {
    ClickableLabel* cell =
        Named(new ClickableLabel(fraCyber_), QStringLiteral("lblP_%1").arg(k.Number()));
    PlainLabel(cell, Qt::AlignHCenter);
    cell->setText(QString::number(k.Number()));
    cell->setFrameShape(QFrame::Box);
    cell->setLineWidth(1);
    cell->setVisible(false);
    connect(cell, &ClickableLabel::clicked, this,
            [this, k]() { Forward([k](TransferWindowAdapter& m) { m.CellClicked(k); }); });
    lblP_[k] = cell;
    // SetCellLook finds the label through lblP_, so the pointer has to be stored before this call.
    SetCellLook(k, ColourOf(Cell{}), true);
  }
  cmdCancelAll_ = Named(new QPushButton(fraCyber_), "cmdCancelAll");
  cmdSelectAll_ = Named(new QPushButton(fraCyber_), "cmdSelectAll");
  cmdCancelAll_->setVisible(false);
  cmdSelectAll_->setVisible(false);
  connect(cmdCancelAll_, &QPushButton::clicked, this,
          [this]() { Forward([](TransferWindowAdapter& m) { m.ReleaseAllClicked(); }); });
  connect(cmdSelectAll_, &QPushButton::clicked, this,
          [this]() { Forward([](TransferWindowAdapter& m) { m.SelectAllClicked(); }); });

  lblOutFile_ = PlainLabel(Named(new QLabel(this), "lblOutFile"), Qt::AlignLeft);
  lblStatus_ = PlainLabel(Named(new QLabel(this), "lblStatus"), Qt::AlignRight);
  for (QLabel* label : {lblOutFile_, lblStatus_}) {
    SetBackground(label, kProgressColour);
    label->setVisible(false);
  }

  fraInfo_ = Named(new QGroupBox(this), "fraInfo");
  SetBackground(fraInfo_, kInfoFrameColour);
  fraInfo_->setVisible(false);
  // Heading j and value j belong together; NameValue pairs them by this index.
  for (std::size_t j = 0; j < 6; ++j) {
    lblC_[j] =
        PlainLabel(Named(new QLabel(fraInfo_), QStringLiteral("lblC_%1").arg(j)), Qt::AlignRight);
    lblInfo_[j] = PlainLabel(Named(new QLabel(fraInfo_), QStringLiteral("lblInfo_%1").arg(j)),
                             j < 5 ? Qt::AlignHCenter : Qt::AlignRight);
  }

  fraSpace_ = Named(new QGroupBox(this), "fraSpace");
  SetBackground(fraSpace_, kInfoFrameColour);
  fraSpace_->setVisible(false);
  lblC2_ = PlainLabel(Named(new QLabel(fraSpace_), "lblC2"), Qt::AlignRight);
  lblC3_ = PlainLabel(Named(new QLabel(fraSpace_), "lblC3"), Qt::AlignRight);
  lblSpace_ = PlainLabel(Named(new QLabel(fraSpace_), "lblSpace"), Qt::AlignRight);
  lblTotSize_ = PlainLabel(Named(new QLabel(fraSpace_), "lblTotSize"), Qt::AlignRight);

  // Headings show their frame's colour; the values sit on fields of their own.
  for (QLabel* heading :
       {lblC_[0], lblC_[1], lblC_[2], lblC_[3], lblC_[4], lblC_[5], lblC2_, lblC3_}) {
    SetTransparent(heading);
    SetTextColour(heading, kHeadingColour);
  }
  for (QLabel* value : {lblInfo_[0], lblInfo_[1], lblInfo_[2], lblInfo_[3], lblInfo_[4],
                        lblInfo_[5], lblSpace_, lblTotSize_}) {
    SetBackground(value, SystemWindowBackground());
  }

  cmdCancel_ = Named(new QPushButton(this), "cmdCancel");
  cmdStartCopy_ = Named(new QPushButton(this), "cmdStartCopy");
  cmdStartCopy_->setVisible(false);
  connect(cmdCancel_, &QPushButton::clicked, this,
          [this]() { Forward([](TransferWindowAdapter& m) { m.CancelClicked(); }); });
  connect(cmdStartCopy_, &QPushButton::clicked, this,
          [this]() { Forward([](TransferWindowAdapter& m) { m.StartCopyClicked(); }); });
  for (QGroupBox* frame : {fraCyber_, fraInfo_, fraSpace_}) frame->setFocusPolicy(Qt::NoFocus);

  timJusin_ = Named(new QTimer(this), "timJusin");
  timJusin_->setInterval(kTimerInterval);
  // One tick for each start: the timer stays quiet after firing until SetTimerEnabled(true) is
  // called again.
  timJusin_->setSingleShot(true);
  connect(timJusin_, &QTimer::timeout, this,
          [this]() { Forward([](TransferWindowAdapter& m) { m.TimerTick(); }); });

  ProgramContext& context = host.Context();
  SessionSetup setup;
  setup.mode = mode;
  // Read once, while the window is built; a later change of the check box does not alter this
  // value.
  setup.htmlOutput = host.HtmlOutputOn();
  // The option alone is not enough: with any other output format than JPEG it is left off for this
  // session, and cameraFileToo below follows the same rule.
  setup.exif = context.options.exif && context.settings.JpegOutput == PictureFormat::Jpeg;
  setup.gallery = context.options.gallery;
  setup.cameraFileToo =
      context.options.cameraFileToo && context.settings.JpegOutput == PictureFormat::Jpeg;
  // A pattern the file holds that cannot be used names by the copy time.
  if (!NamePatternProblem(context.options.namePattern)) {
    setup.namePattern = context.options.namePattern;
  }
  // The speed the port was opened at: 38400 bit/s for an index off the list.
  const int speed = context.settings.SpeedIndex;
  // Index 1 stays 1, while -1 or 3 becomes 2. The list holds this one speed.
  setup.triedSpeeds = {speed >= 0 && speed <= 2 ? speed : 2};
  setup.programFolder = context.programFolder;
  // A lost line offers to wait for the camera (Retry) or to end (Cancel).
  setup.reconnect.mode = ReconnectMode::Ask;
  setup.reconnect.wait = kWindowReconnectWait;
  // Holds `context` by reference, so the context has to live as long as the function is used.
  // Going through FreeSpaceOf respects a free-space function set in the context.
  setup.freeSpace = [&context](const std::string& folder) { return context.FreeSpaceOf(folder); };
  // Stands before the adapter for two reasons: the adapter receives its pointer, and `setup`,
  // whose mode is read here, is moved away in the next statement.
  watch_ = std::make_unique<RunWatch>(*this, context.settings, pictures, link.TheClock(),
                                      context.desktop, setup.mode,
                                      [this]() { return isActiveWindow(); });
  adapter_ = std::make_unique<TransferWindowAdapter>(link, pictures, context.settings,
                                                     std::move(setup), *this, context.messages,
                                                     link.TheClock(), nullptr, watch_.get());
  // Last, because the cell descriptions set up there read their state from adapter_.
  DescribeControls();
}

FrmJusin::~FrmJusin() = default;

void FrmJusin::Load() {
  // Going through Forward means a load step that throws is logged, and one that closes the window
  // has its deletion queued on the way out, so the object still exists when this call returns.
  Forward([](TransferWindowAdapter& m) { m.Load(); });
}

// The common entry for events. Calls are dropped once deletion is queued or the program is ending,
// but not merely because unloading_ is set; handlers that must not run then test that flag
// themselves. Calls can nest: a click handled during ProcessEvents raises the depth to 2, and a
// close requested there takes effect when the outer call is back at 0.
void FrmJusin::Forward(const std::function<void(TransferWindowAdapter&)>& handler) {
  if (destroying_ || endedProgram_) return;
  {
    // Lives in a block of its own so that the depth has dropped again before DestroyWhenIdle looks
    // at it; otherwise the outermost call would still see 1 and the window would never be deleted.
    const auto forwarding = Nest(forwardDepth_);
    try {
      handler(*adapter_);
    } catch (const std::exception& e) {
      // An exception must not cross the event loop; the window stays usable.
      DebugLine(std::string("frmJusin: ") + e.what());
    } catch (...) {
      DebugLine("frmJusin: unexpected failure");
    }
  }
  DestroyWhenIdle();
}

void FrmJusin::DestroyWhenIdle() {
  // InHandler is asked as well as the depth, so the window also waits for a handler the adapter
  // itself reports as running.
  if (!unloading_ || destroying_ || forwardDepth_ > 0 || adapter_->InHandler()) return;
  // Set first, so that a second call returns above and SetTimerEnabled can no longer start the
  // timer.
  destroying_ = true;
  timJusin_->stop();
  // No handler of the adapter is left on the stack; the event loop that runs
  // the deletion is the one this call returns to.
  deleteLater();
}

// ---- TransferView

void FrmJusin::LayoutWindow(CopyMode mode) {
  const LayoutUnit& u = host_.Context().unit;
  // Stands in when there is no screen to ask; otherwise the window's own screen is preferred to
  // the primary one.
  QRect area(0, 0, 1024, 768);
  if (const QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen()) {
    // The available area leaves out panels and task bars, so it may start away from 0,0.
    area = s->availableGeometry();
  }
  geometry_ = LayoutTransferWindowGeometry(u.CharWidth, u.CharHeight, mode,
                                           u.ToTwipsX(area.width()), u.ToTwipsY(area.height()));
  const TransferWindowGeometry& g = geometry_;
  lblDirc_->setGeometry(u.ToPixels(g.lblDirc));
  lblFileDir_->setGeometry(u.ToPixels(g.lblFileDir));
  // The cells are children of fraCyber_, so these rectangles count from the frame's corner, not
  // the window's.
  for (const CellNumber k : AllCells()) lblP_[k]->setGeometry(u.ToPixels(g.lblP[k]));
  cmdCancelAll_->setGeometry(u.ToPixels(g.cmdCancelAll));
  cmdSelectAll_->setGeometry(u.ToPixels(g.cmdSelectAll));
  fraCyber_->setGeometry(u.ToPixels(g.fraCyber));
  lblOutFile_->setGeometry(u.ToPixels(g.lblOutFile));
  lblStatus_->setGeometry(u.ToPixels(g.lblStatus));
  for (std::size_t j = 0; j < 6; ++j) {
    lblC_[j]->setGeometry(u.ToPixels(g.lblC[j]));
    lblInfo_[j]->setGeometry(u.ToPixels(g.lblInfo[j]));
  }
  fraInfo_->setGeometry(u.ToPixels(g.fraInfo));
  lblC2_->setGeometry(u.ToPixels(g.lblC2));
  lblC3_->setGeometry(u.ToPixels(g.lblC3));
  lblSpace_->setGeometry(u.ToPixels(g.lblSpace));
  lblTotSize_->setGeometry(u.ToPixels(g.lblTotSize));
  fraSpace_->setGeometry(u.ToPixels(g.fraSpace));
  cmdCancel_->setGeometry(u.ToPixels(g.cmdCancel));
  cmdStartCopy_->setGeometry(u.ToPixels(g.cmdStartCopy));
  // The size is fixed because the controls are placed here once and do not follow a resize.
  setFixedSize(u.ToPixelsX(g.window.width), u.ToPixelsY(g.window.height));
  // The layout only knows the size of the area, so its corner is added back. On a second screen
  // starting at pixel 1920, a computed left of 100 becomes 2020.
  move(area.left() + u.ToPixelsX(g.window.left), area.top() + u.ToPixelsY(g.window.top));
}

void FrmJusin::ShowWindow() {
  show();
  raise();
  activateWindow();
}

// Maps a reference to its widget, or to nullptr when the cell or index names none, so callers have
// to test the result.
QWidget* FrmJusin::WidgetOf(ControlRef c) const {
  switch (c.control) {
    case Control::Window:
      // The method is const, yet callers need a widget they can change, as for the other controls.
      return const_cast<FrmJusin*>(this);
    case Control::lblDirc:
      return lblDirc_;
    case Control::lblFileDir:
      return lblFileDir_;
    case Control::fraCyber:
      return fraCyber_;
    case Control::lblP:
      return c.Cell() ? lblP_[*c.Cell()] : nullptr;
    case Control::cmdCancelAll:
      return cmdCancelAll_;
    case Control::cmdSelectAll:
      return cmdSelectAll_;
    case Control::lblOutFile:
      return lblOutFile_;
    case Control::lblStatus:
      return lblStatus_;
    case Control::fraInfo:
      return fraInfo_;
    case Control::lblC:
      return LabelAt(lblC_, c.index);
    case Control::lblInfo:
      return LabelAt(lblInfo_, c.index);
    case Control::fraSpace:
      return fraSpace_;
    case Control::lblC2:
      return lblC2_;
    case Control::lblC3:
      return lblC3_;
    case Control::lblSpace:
      return lblSpace_;
    case Control::lblTotSize:
      return lblTotSize_;
    case Control::cmdCancel:
      return cmdCancel_;
    case Control::cmdStartCopy:
      return cmdStartCopy_;
  }
  return nullptr;
}

void FrmJusin::SetVisible(ControlRef control, bool visible) {
  if (control.control == Control::Window) return;  // ShowWindow and CloseWindow do that
  if (QWidget* w = WidgetOf(control)) {
    // Asked before the widget is hidden, because hiding it takes the focus away and the answer
    // would then be false.
    const bool focused = !visible && w->hasFocus();
    w->setVisible(visible);
    // A button hidden under the keyboard (the start button of a run) leaves
    // the focus on the cancel button, which stops the run.
    if (focused && control.control != Control::cmdCancel && !cmdCancel_->isHidden()) {
      cmdCancel_->setFocus(Qt::OtherFocusReason);
    }
  }
  // The Tab stop may have to move when a cell appears or disappears. grid_ is created at the end
  // of the constructor, hence the test.
  if (control.control == Control::lblP && grid_ != nullptr) grid_->CellsChanged();
}

// Picks the setter by the widget's type, and then has NameValue bring the spoken name into line
// with the new text.
void FrmJusin::SetCaption(ControlRef control, const std::string& caption) {
  const QString text = QString::fromStdString(caption);
  QWidget* w = WidgetOf(control);
  if (w == nullptr) return;
  if (control.control == Control::Window) {
    setWindowTitle(text);
  } else if (auto* frame = qobject_cast<QGroupBox*>(w)) {
    frame->setTitle(text);
  } else if (auto* button = qobject_cast<QPushButton*>(w)) {
    button->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    if (label == lblFileDir_ || label == lblOutFile_) {
      // A long folder (or a picture named into subfolders) gives way in its
      // middle; the tip has it whole.
      label->setText(ElidedPathFor(*label, text));
      // Needed before NameValue runs, which takes the full name for lblOutFile_ from this tip and
      // not from the shortened text.
      label->setToolTip(text);
    } else {
      label->setText(text);
    }
  }
  NameValue(w);
}

void FrmJusin::SetToolTip(ControlRef control, const std::string& tip) {
  if (QWidget* w = WidgetOf(control)) w->setToolTip(DisplayText(tip));
}

// A control that is missing or is no label counts as fitting, so callers get no reason to shorten
// its text.
bool FrmJusin::Fits(ControlRef control, const std::string& text) const {
  const auto* label = qobject_cast<const QLabel*>(WidgetOf(control));
  return label == nullptr || FitsOnLabel(*label, QString::fromStdString(text));
}

void FrmJusin::SetCellMark(CellNumber cell, const std::string& file) {
  ClickableLabel* label = lblP_[cell];
  // An empty name means that the picture has no file in the folder: the mark goes away and the tip
  // is cleared with it.
  label->SetMarked(!file.empty());
  label->setToolTip(
      file.empty() ? QString()
                   : QString::fromStdString(Text(TextId::AlreadyInFolderTip,
                                                 LanguageOf(host_.Context().settings.UiLanguage)) +
                                            file));
  TellAccessibleChange(label);
}

void FrmJusin::SetCellLook(CellNumber cell, CellColour colour, bool filled) {
  ClickableLabel* label = lblP_[cell];
  // The colour stays with the cell while it is drawn without background:
  // it shows again as soon as the cell is filled.
  SetBackground(label, QColourOf(colour));
  // Comes after SetBackground so that an unfilled cell ends up transparent.
  if (!filled) SetTransparent(label);
  label->update();
  TellAccessibleChange(label);
}

void FrmJusin::SetFocus(ControlRef control) {
  if (QWidget* w = WidgetOf(control)) w->setFocus(Qt::OtherFocusReason);
}

void FrmJusin::Beep() { host_.Context().beeper.Beep(); }

void FrmJusin::SetTimerEnabled(bool enabled) {
  if (enabled && !destroying_) {
    // Starting a timer that already runs begins its full second anew.
    timJusin_->start();
  } else {
    timJusin_->stop();
  }
}

void FrmJusin::OpenFolderWindow() { host_.OpenFolderWindow(this); }
void FrmJusin::HideMainWindow() { host_.HideMainWindow(); }
void FrmJusin::ShowMainWindow() { host_.ShowMainWindow(); }

// Usually no deletion happens here: called from within a handler, DestroyWhenIdle returns at once
// and Forward repeats the call when the handler is done. Setting unloading_ before hide() keeps
// window events caused by hiding from reaching the session.
void FrmJusin::CloseWindow() {
  unloading_ = true;
  timJusin_->stop();
  hide();
  DestroyWhenIdle();
}

void FrmJusin::EndProgram() {
  // From here on Forward drops each new event. A handler that is still running finishes normally,
  // and the Forward around it then queues the deletion, as unloading_ is set too.
  endedProgram_ = true;
  unloading_ = true;
  timJusin_->stop();
  hide();
  host_.Context().EndProgram(kTransferLoadFailureExit);
}

// Clicks, ticks and close requests can arrive inside this call and enter Forward again, so a
// handler that calls it has to expect changed state afterwards.
void FrmJusin::ProcessEvents() { QCoreApplication::processEvents(); }

// ---- Window events

bool FrmJusin::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // Comes after the base class has handled the event, and for each activation, such as the return
  // from the folder window, not just the first.
  if (event->type() == QEvent::WindowActivate && !unloading_) {
    Forward([](TransferWindowAdapter& m) { m.Activated(); });
  }
  return handled;
}

void FrmJusin::keyPressEvent(QKeyEvent* event) {
  // Escape is the cancel button: idle it closes the window, during a
  // listing or a run it stops it.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    if (!unloading_) Forward([](TransferWindowAdapter& m) { m.CancelClicked(); });
    return;
  }
  QWidget::keyPressEvent(event);
}

void FrmJusin::closeEvent(QCloseEvent* event) {
  // Closing from the title bar is the cancel button: idle, the session ends
  // and the window unloads; during a listing or a run it asks the run to stop.
  if (!unloading_) Forward([](TransferWindowAdapter& m) { m.CancelClicked(); });
  // Tested again because the cancel step may have called CloseWindow in between. If it did not,
  // the event is refused and the window stays open while the run winds down.
  if (unloading_) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace tovrex

namespace tovrex {

// ---- Keyboard and screen readers

void FrmJusin::DescribeControls() {
  // Looks the language up at each call, so spoken texts follow a changed setting. The functions
  // below copy it, since they are called after this method has returned.
  const auto language = [this]() { return LanguageOf(host_.Context().settings.UiLanguage); };
  const auto text = [language](TextId id) { return QString::fromStdString(Text(id, language())); };

  // The folder label is a stop of the focus, the first, and a button for
  // readers; the caption before it is its plain label. The focus starts on
  // the cancel button all the same.
  lblFileDir_->setFocusPolicy(Qt::TabFocus);
  cmdCancel_->setFocus();
  DescribeAsButton(
      lblFileDir_,
      [this, language]() {
        return QString::fromStdString(FillText(Text(TextId::A11yOutputFolder, language()),
                                               {lblFileDir_->text().toStdString()}));
      },
      [text]() { return text(TextId::A11yOpensFolder); });
  lblDirc_->setBuddy(lblFileDir_);

  // A copy with the plain widget type, which is what CellGridKeys takes.
  CellArray<QWidget*> cells;
  for (const CellNumber k : AllCells()) {
    cells[k] = lblP_[k];
    // Readers meet a cell as a check box. Its words and its tick are fetched from the adapter when
    // asked for, so nothing is stored here that could grow stale; SetCellMark and SetCellLook
    // report that something changed.
    DescribeAsCheckBox(
        lblP_[k],
        [this, k, language]() {
          return QString::fromStdString(
              CellDescription(k, adapter_->CellAt(k), adapter_->Pictures()[k], language()));
        },
        [text]() { return text(TextId::A11yCellKeys); },
        [this, k]() { return adapter_->CellAt(k).Chosen(); });
  }
  // The key press takes the route through PressCellFromKeyboard, so it obeys the same rules in
  // Forward as a mouse click.
  grid_ = new CellGridKeys(
      cells, [this](CellNumber k) { PressCellFromKeyboard(k); }, this);

  PressButtonsOnReturn(this);
  InstallFocusRing(this);
}

// Joins a value with its heading for screen readers. It works from either side because captions
// can be set in any order: a new text in lblC_[2] renames lblInfo_[2], just as a new value there
// does.
void FrmJusin::NameValue(QWidget* widget) {
  const auto language = LanguageOf(host_.Context().settings.UiLanguage);
  auto* label = qobject_cast<QLabel*>(widget);
  if (label == nullptr) return;
  for (std::size_t j = 0; j < 6; ++j) {
    if (label == lblInfo_[j]) NameByHeading(label, lblC_[j]->text(), label->text());
    // A heading names its value too.
    if (label == lblC_[j]) NameByHeading(lblInfo_[j], label->text(), lblInfo_[j]->text());
  }
  // lblC2_ heads the free-space value and lblC3_ the total size; they have no common index, so
  // each pair is spelled out.
  if (label == lblSpace_ || label == lblC2_)
    NameByHeading(lblSpace_, lblC2_->text(), lblSpace_->text());
  if (label == lblTotSize_ || label == lblC3_) {
    NameByHeading(lblTotSize_, lblC3_->text(), lblTotSize_->text());
  }
  if (label == lblStatus_) {
    label->setAccessibleName(QString::fromStdString(
        FillText(Text(TextId::A11yPictureProgress, language), {label->text().toStdString()})));
  }
  if (label == lblOutFile_) {
    // The whole name, also where the label shows it shortened.
    label->setAccessibleName(QString::fromStdString(FillText(
        Text(TextId::A11yFileWritten, language), {label->toolTip().trimmed().toStdString()})));
  }
  // The name of this label is put together on request by the function given in DescribeControls,
  // so readers just need to be told of the change.
  if (label == lblFileDir_) TellAccessibleChange(label);
}

void FrmJusin::PressCellFromKeyboard(CellNumber cell) {
  // The window object still exists after this call even if the click closed it, because deletion
  // is merely queued; the flags tested next are therefore readable.
  Forward([cell](TransferWindowAdapter& m) { m.CellClicked(cell); });
  // The click's rule gives the focus to a button; from the keyboard the
  // choice goes on in the grid.
  if (!unloading_ && !destroying_ && lblP_[cell]->isVisible()) {
    lblP_[cell]->setFocus(Qt::OtherFocusReason);
  }
}

}  // namespace tovrex
