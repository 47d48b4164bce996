/*
 * Lets the user pick the output folder and shows how many pictures fit there. Drive picks, opened
 * entries and Activate all lead to FolderList::SetPath; its pathChanged signal runs FolderChange,
 * which updates the path label, the drive list and the free-space figures. The choice lives in
 * lblOut_ until Ok writes it to the shared settings, while Exit puts back the folder saved at
 * construction. The constructor only prepares the controls: the folder list stays empty until
 * Activate is called after the window is shown.
 */
#include "ui/main/frm_set_dir.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "common/texts.h"
#include "transfer/folder_use.h"
#include "ui/common/accessibility.h"
#include "ui/common/byte_figure.h"
#include "ui/common/colours.h"
#include "ui/common/file_error_dialog.h"
#include "ui/common/fitted_number.h"
#include "ui/common/focus_ring.h"
#include "ui/common/message_box_sink.h"
#include "ui/common/named.h"
#include "ui/common/return_presses.h"
#include "ui/main/drive_list.h"
#include "ui/main/folder_list.h"
#include "ui/main/free_space_levels.h"

namespace tovrex {
namespace {

const QColor kWindowColour(0, 192, 192);
const QColor kFolderLabelColour(255, 128, 0);
const QColor kSpaceFrameColour(128, 255, 255);

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text = {}) {
  return Named(new QLabel(text, parent), name);
}

QColor LevelColour(FreeSpaceLevel level) {
  switch (level) {
    case FreeSpaceLevel::Red:
      return QColor(255, 0, 0);
    case FreeSpaceLevel::Yellow:
      return QColor(255, 255, 0);
    // Normal has no colour of its own and takes the system's window background below.
    case FreeSpaceLevel::Normal:
      break;
  }
  return SystemWindowBackground();
}

}  // namespace

FrmSetDir::FrmSetDir(ProgramContext& context) : QWidget(nullptr), context_(context) {
  setObjectName(QStringLiteral("frmSetDir"));
  // The window deletes itself after closing, so holders need a guarded pointer, as FolderWindows
  // has.
  setAttribute(Qt::WA_DeleteOnClose);
  SetBackground(this, kWindowColour);

  lbl1_ = MakeLabel(this, "lbl1");
  lblOut_ = MakeLabel(this, "lblOut");
  for (QLabel* label : {lbl1_, lblOut_}) SetBackground(label, kFolderLabelColour);
  drvOut_ = Named(new DriveList(this), "DrvOut");
  dirOut_ = Named(new FolderList(this), "DirOut");

  fraSpace_ = Named(new QGroupBox(this), "fraSpace");
  SetBackground(fraSpace_, kSpaceFrameColour);
  lbl2_ = MakeLabel(fraSpace_, "lbl2");
  lbl2_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lbl2_->setAutoFillBackground(true);
  lbl5_ = MakeLabel(fraSpace_, "lbl5", QStringLiteral("byte"));
  static const char* const kRowCaptions[] = {"ECN", "STD", "FIN"};
  static const char* const kRowNames[] = {"lbl4_1", "lbl4_2", "lbl4_3"};
  static const char* const kCountNames[] = {"lbl3_1", "lbl3_2", "lbl3_3"};
  for (std::size_t k = 0; k < 3; ++k) {
    lbl4_[k] = MakeLabel(fraSpace_, kRowNames[k], QLatin1String(kRowCaptions[k]));
    lbl3_[k] = MakeLabel(fraSpace_, kCountNames[k]);
    lbl3_[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }

  cmdOK_ = Named(new QPushButton(this), "cmdOK");
  cmdExit_ = Named(new QPushButton(this), "cmdExit");
  for (QWidget* w : std::initializer_list<QWidget*>{lbl1_, lblOut_, fraSpace_, lbl2_, lbl5_}) {
    w->setFocusPolicy(Qt::NoFocus);
  }
  // Chains the tab order as OK, Exit, drive list, folder list; each call continues from the widget
  // the one before ended on.
  setTabOrder(cmdOK_, cmdExit_);
  setTabOrder(cmdExit_, drvOut_);
  setTabOrder(drvOut_, dirOut_);

  connect(drvOut_, &DriveList::driveChosen, this, &FrmSetDir::DriveChange);
  connect(dirOut_, &FolderList::pathChanged, this, &FrmSetDir::FolderChange);
  connect(dirOut_, &FolderList::openFailed, this, [this](int) { context_.beeper.Beep(); });
  connect(cmdOK_, &QPushButton::clicked, this, &FrmSetDir::Ok);
  connect(cmdExit_, &QPushButton::clicked, this, &FrmSetDir::Exit);

  // The drive list starts on the program's drive, as a drive list starts on
  // the current drive; the activation moves it to OutputFolder's.
  const QString programDrive = DriveOfPath(QString::fromStdString(context_.programFolder));
  // SetDrive blocks the list's signals, so DriveChange does not run here and the folder list stays
  // empty.
  drvOut_->SetDrive(programDrive.isEmpty() ? QStringLiteral("/") : programDrive);

  // The load step.
  savedFolder_ = context_.settings.OutputFolder;
  // The layout comes first so that lbl2_ has its size when the free-space figure is fitted to it.
  // The folder list has no path yet, so these first figures are for the program's drive.
  LayoutFolderWindow();
  ShowFolderFreeSpace();
  ApplyFolderCaptions();
  cmdOK_->setFocus();
  PressButtonsOnReturn(this);
  InstallFocusRing(this);
}

// Builds the names from the texts the labels hold at this moment, so it has to run after those
// texts are set.
void FrmSetDir::NameValues() {
  NameByHeading(lblOut_, lbl1_->text(), lblOut_->text());
  NameByHeading(lbl2_, fraSpace_->title(), lbl2_->text() + QStringLiteral(" ") + lbl5_->text());
  for (std::size_t k = 0; k < 3; ++k) NameByHeading(lbl3_[k], lbl4_[k]->text(), lbl3_[k]->text());
}

void FrmSetDir::LayoutFolderWindow() {
  const LayoutUnit& u = context_.unit;
  // The size hint is in pixels while the layout works in twips, so it is converted before use.
  const double listHeight = u.ToTwipsY(drvOut_->sizeHint().height());
  geometry_ = LayoutFolderWindowGeometry(u.CharWidth, u.CharHeight, listHeight);
  const FolderWindowGeometry& g = geometry_;
  lbl1_->setGeometry(u.ToPixels(g.lbl1));
  lblOut_->setGeometry(u.ToPixels(g.lblOut));
  drvOut_->setGeometry(u.ToPixels(g.DrvOut));
  dirOut_->setGeometry(u.ToPixels(g.DirOut));
  fraSpace_->setGeometry(u.ToPixels(g.fraSpace));
  lbl2_->setGeometry(u.ToPixels(g.lbl2));
  lbl5_->setGeometry(u.ToPixels(g.lbl5));
  for (std::size_t k = 0; k < 3; ++k) {
    lbl4_[k]->setGeometry(u.ToPixels(g.lbl4[k]));
    lbl3_[k]->setGeometry(u.ToPixels(g.lbl3[k]));
  }
  cmdExit_->setGeometry(u.ToPixels(g.cmdExit));
  cmdOK_->setGeometry(u.ToPixels(g.cmdOK));
  const QSize size(u.ToPixelsX(g.windowWidth), u.ToPixelsY(g.windowHeight));
  setFixedSize(size);
  // Centred on the screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // The available area leaves out panels and may not start at 0, so its corner is added to half
    // of the spare space.
    const QRect area = screen->availableGeometry();
    move(area.left() + (area.width() - size.width()) / 2,
         area.top() + (area.height() - size.height()) / 2);
  }
}

void FrmSetDir::ApplyFolderCaptions() {
  const Language language = LanguageOf(context_.settings.UiLanguage);
  const auto text = [language](TextId id) { return QString::fromStdString(Text(id, language)); };
  setWindowTitle(text(TextId::FolderTitle));
  lbl1_->setText(text(TextId::FolderLbl1));
  fraSpace_->setTitle(text(TextId::FolderFraSpace));
  cmdOK_->setText(text(TextId::FolderCmdOK));
  cmdExit_->setText(text(TextId::FolderCmdExit));
  // A reader on Linux names a drop-down list by its entry: what the list is
  // for goes into its description as well.
  drvOut_->setAccessibleName(text(TextId::A11yDriveList));
  drvOut_->setAccessibleDescription(text(TextId::A11yDriveList));
  dirOut_->setAccessibleName(text(TextId::A11yFolderList));
  NameValues();
}

void FrmSetDir::ShowFolderFreeSpace() {
  // The folder shown counts, so the figures follow it onto another mount
  // even where the system's mount table does not cover it.
  QString folder = dirOut_->Path();
  // Before the first successful SetPath there is no folder, and the chosen drive's mount folder
  // stands in.
  if (folder.isEmpty()) folder = drvOut_->Drive();
  const Language language = LanguageOf(context_.settings.UiLanguage);
  const auto text = [language](TextId id) { return QString::fromStdString(Text(id, language)); };
  lbl2_->setToolTip({});
  // A folder that cannot take pictures is told where its free space stands.
  if (const std::optional<FolderProblem> problem = OutputFolderProblem(folder.toStdString())) {
    lbl2_->setText(text(TextId::FolderNotWritableShort));
    lbl2_->setToolTip(DisplayText(FolderProblemMessage(*problem, folder.toStdString(), language)));
    lbl5_->clear();
    for (QLabel* count : lbl3_) count->setText(QStringLiteral("0"));
    SetBackground(lbl2_, LevelColour(FreeSpaceLevel::Red));
    return;
  }
  const std::optional<FreeSpace> space = context_.FreeSpaceOf(folder.toStdString());
  // Unknown space is not treated as zero: the counts become dashes and the colour stays normal
  // instead of red.
  if (!space) {
    lbl2_->setText(text(TextId::FreeSpaceUnknown));
    lbl5_->clear();
    for (QLabel* count : lbl3_) count->setText(QStringLiteral("-"));
    SetBackground(lbl2_, LevelColour(FreeSpaceLevel::Normal));
    NameValues();
    return;
  }
  const std::int64_t free = space->freeBytes;
  // The unit label names the figure's unit: "byte" for the digits, "TB" for
  // a figure shortened to fit.
  const ByteFigure figure = FitByteNumber(free, [this](const std::string& n) {
    return FitsOnLabel(*lbl2_, QString::fromStdString(n));
  });
  lbl2_->setText(QString::fromStdString(figure.number));
  lbl5_->setText(QString::fromStdString(figure.unit));
  if (figure.shortened) lbl2_->setToolTip(QString::fromStdString(ByteFigureAt(free, 0).WithUnit()));
  for (std::size_t k = 0; k < 3; ++k) {
    // With 1000000 bytes free the rows show 30, 15 and 7, since part of a picture does not count.
    // The same figure lies between 131072 and 3538944, so the level is yellow.
    lbl3_[k]->setText(
        FittedNumber(PicturesThatFit(free, kBytesPerPicture[k]), NumberKind::Count, *lbl3_[k]));
  }
  SetBackground(lbl2_, LevelColour(LevelOfFreeSpace(free)));
  NameValues();
}

// Moves the window to the stored OutputFolder, or to the first fallback that works. It picks the
// drive first, then the folder, and ends by showing the path the folder list really holds.
void FrmSetDir::Activate() {
  // DriveChange can open dialogs, and the activation changes they cause must not start a second
  // run inside this one.
  if (activating_) return;
  activating_ = true;
  QString folder = QString::fromStdString(context_.settings.OutputFolder);
  // The folders to fall back on, in order; each failure beeps once.
  QStringList fallbacks{QString::fromStdString(context_.programFolder), QDir::homePath(),
                        QStringLiteral("/")};
  // Takes the next fallback out of the list. Both loops below share that list, so a folder given
  // up while looking for the drive is not tried again for the listing; false means none is left.
  const auto fallBack = [&]() {
    if (fallbacks.isEmpty()) return false;
    folder = fallbacks.takeFirst();
    lblOut_->setText(folder);
    context_.beeper.Beep();
    return true;
  };

  QString drive = DriveOfPath(folder);
  while (drive.isEmpty() && fallBack()) drive = DriveOfPath(folder);
  if (!drive.isEmpty() && drive != drvOut_->Drive()) {
    drvOut_->SetDrive(drive);
    DriveChange(drive);
  }
  // The condition does the work: SetPath is tried again for each fallback until one can be listed
  // or none remains.
  while (dirOut_->SetPath(folder) != 0 && fallBack()) {
  }
  lblOut_->setText(dirOut_->Path());
  NameValues();
  activating_ = false;
}

// Opens the folder last shown on the drive, or its mount folder. On failure the user may retry;
// any other answer returns the drive list to the drive of the folder still shown.
void FrmSetDir::DriveChange(const QString& drive) {
  for (;;) {
    const int failure = dirOut_->SetPath(CurrentFolderOfDrive(drive));
    if (failure == 0) break;
    if (FileErrorDialog(failure, context_.settings.UiLanguage, context_.messages) ==
        kFileErrorRetry) {
      context_.messages.Show(BoxOf(DriveCheckErrorMessage(failure), MessageIcon::Stop));
      continue;
    }
    // Without a folder shown so far the path is empty, DriveOfPath returns an empty string, and
    // the drive list keeps its entry.
    const QString back = DriveOfPath(dirOut_->Path());
    if (!back.isEmpty()) drvOut_->SetDrive(back);
    break;
  }
  // After a refused change no pathChanged signal has come, so the figures are refreshed here.
  ShowFolderFreeSpace();
}

void FrmSetDir::FolderChange(const QString& path) {
  lblOut_->setText(path);
  lblOut_->setToolTip(path);
  const QString drive = DriveOfPath(path);
  if (!drive.isEmpty()) {
    // Remembered per drive for CurrentFolderOfDrive: after showing "/media/card/pics" on the drive
    // "/media/card", picking that drive again returns to "pics".
    driveFolders_[drive] = path;
    // Only the list follows; this is no drive change.
    drvOut_->SetDrive(drive);
  }
  ShowFolderFreeSpace();
}

QString FrmSetDir::CurrentFolderOfDrive(const QString& drive) const {
  // The second argument is the default: a drive not visited in this window opens at its mount
  // folder.
  return driveFolders_.value(drive, drive);
}

void FrmSetDir::Ok() {
  context_.settings.OutputFolder = lblOut_->text().toStdString();
  close();
}

void FrmSetDir::Exit() {
  // Undoes any change made to OutputFolder since the window was constructed. Closing by the title
  // bar comes through neither button and leaves the setting as it stands.
  context_.settings.OutputFolder = savedFolder_;
  close();
}

bool FrmSetDir::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::WindowDeactivate:
      // A message box of this window takes the activation while it is open;
      // coming back from it is not a return from another window.
      deactivated_ = true;
      deactivatedToBox_ = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
      break;
    case QEvent::WindowActivate:
      // Coming back from another window reads OutputFolder again, so a folder picked but not
      // confirmed with OK is replaced. The first showing does not depend on this, as
      // FolderWindows::Open calls Activate itself.
      if (deactivated_ && !deactivatedToBox_ && !activating_) Activate();
      deactivated_ = false;
      deactivatedToBox_ = false;
      break;
    default:
      break;
  }
  // QWidget::event passes events on to handlers such as closeEvent, so they must still reach it
  // after the bookkeeping.
  return QWidget::event(event);
}

void FrmSetDir::closeEvent(QCloseEvent* event) {
  // Emitted while the window still exists: its deletion follows only after this handler has
  // accepted the event.
  emit closing();
  event->accept();
}

}  // namespace tovrex
