#include "ui/main/comm_demo.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "common/debug_output.h"
#include "common/file_errors.h"
#include "common/scope_exit.h"
#include "common/texts.h"
#include "pictures/name_pattern.h"
#include "settings/settings_store.h"
#include "transfer/folder_use.h"
#include "ui/common/accessibility.h"
#include "ui/common/clickable_label.h"
#include "ui/common/colours.h"
#include "ui/common/elided_path.h"
#include "ui/common/file_error_dialog.h"
#include "ui/common/flags.h"
#include "ui/common/focus_ring.h"
#include "ui/common/named.h"
#include "ui/common/return_presses.h"
#include "ui/main/folder_windows.h"
#include "ui/main/port_list.h"

namespace tovrex {
namespace {

const QColor kWindowColour(128, 64, 0);
const QColor kPortFrameColour(255, 255, 0);
const QColor kFormatFrameColour(255, 255, 255);
const QColor kFolderLabelColour(192, 64, 0);

// Exit status of a program that ended after E03.
constexpr int kCopyErrorExit = 1;

constexpr int kPortEntries = 5;
const char* const kSpeedEntries[] = {"  9600 bps", " 19200 bps", " 38400 bps"};
constexpr int kSpeedEntryCount = 3;
constexpr int kDefaultSpeedIndex = 2;

}  // namespace

CommDemo::CommDemo(ProgramContext& context, CameraPort& port, TransferOpener& transfer,
                   FolderWindows& folders)
    : QWidget(nullptr), context_(context), port_(port), transfer_(transfer), folders_(folders) {
  setObjectName(QStringLiteral("CommDemo"));
  SetBackground(this, kWindowColour);

  fraPort_ = Named(new QGroupBox(this), "fraPort");
  SetBackground(fraPort_, kPortFrameColour);
  lblPort_ = Named(new QLabel(fraPort_), "lblPort");
  cmbPort_ = Named(new PortList(fraPort_), "cmbPort");
  lblBaudRate_ = Named(new QLabel(fraPort_), "lblBaudRate");
  cmbBaudRate_ = Named(new QComboBox(fraPort_), "cmbBaudRate");
  for (QLabel* label : {lblPort_, lblBaudRate_}) SetTransparent(label);

  fraOutKeisiki_ = Named(new QGroupBox(this), "fraOutKeisiki");
  SetBackground(fraOutKeisiki_, kFormatFrameColour);
  optSONY_ = Named(new QRadioButton(fraOutKeisiki_), "optSONY");
  optJPEG_ = Named(new QRadioButton(fraOutKeisiki_), "optJPEG");
  chkHTML_ = Named(new QCheckBox(fraOutKeisiki_), "chkHTML");
  optJPEG_->setChecked(true);

  imgFlagJP_ = Named(new ClickableLabel(this), "imgFlagJP");
  imgFlagJP_->setPixmap(DrawJapanFlag());
  imgFlagUS_ = Named(new ClickableLabel(this), "imgFlagUS");
  imgFlagUS_->setPixmap(DrawUnitedStatesFlag());
  for (QLabel* flag : {imgFlagJP_, imgFlagUS_}) flag->setCursor(Qt::PointingHandCursor);

  lblDirc_ = Named(new ClickableLabel(this), "lblDirc");
  lblDirc_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblFileDir_ = Named(new ClickableLabel(this), "lblFileDir");
  // A folder's name is shown as it is, never taken for markup.
  lblFileDir_->setTextFormat(Qt::PlainText);
  for (QLabel* label : {lblDirc_, lblFileDir_}) {
    SetBackground(label, kFolderLabelColour);
    label->setCursor(Qt::PointingHandCursor);
  }

  cmdSelCopy_ = Named(new QPushButton(this), "cmdSelCopy");
  cmdReadDSC_ = Named(new QPushButton(this), "cmdReadDSC");
  cmdReadDSC_->setVisible(false);
  cmdEnd_ = Named(new QPushButton(this), "cmdEnd");

  // Focus order; the focus starts on cmdEnd. The language flag and the
  // output folder follow the lists.
  for (QWidget* w : std::initializer_list<QWidget*>{imgFlagJP_, imgFlagUS_, lblFileDir_}) {
    w->setFocusPolicy(Qt::TabFocus);
  }
  QWidget* const order[] = {cmdEnd_,    optJPEG_,    optSONY_,   cmdSelCopy_,
                            chkHTML_,   cmdReadDSC_, cmbPort_,   cmbBaudRate_,
                            imgFlagJP_, imgFlagUS_,  lblFileDir_};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
  for (QWidget* w : std::initializer_list<QWidget*>{fraPort_, fraOutKeisiki_}) {
    w->setFocusPolicy(Qt::NoFocus);
  }
  cmdEnd_->setFocus();

  connect(cmbPort_, &QComboBox::currentIndexChanged, this, &CommDemo::PortSelected);
  connect(cmbBaudRate_, &QComboBox::currentIndexChanged, this, &CommDemo::SpeedSelected);
  connect(optJPEG_, &QRadioButton::clicked, this, &CommDemo::JpegClicked);
  connect(optSONY_, &QRadioButton::clicked, this, &CommDemo::SonyClicked);
  connect(chkHTML_, &QCheckBox::clicked, this, &CommDemo::HtmlClicked);
  fraOutKeisiki_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(fraOutKeisiki_, &QWidget::customContextMenuRequested, this, &CommDemo::ShowFormatMenu);
  connect(imgFlagJP_, &ClickableLabel::clicked, this, [this]() { FlagClicked(true); });
  connect(imgFlagUS_, &ClickableLabel::clicked, this, [this]() { FlagClicked(false); });
  connect(lblDirc_, &ClickableLabel::clicked, this, [this]() { OpenFolderWindow(this); });
  connect(lblFileDir_, &ClickableLabel::clicked, this, [this]() { OpenFolderWindow(this); });
  connect(cmdReadDSC_, &QPushButton::clicked, this, &CommDemo::ReadDscClicked);
  connect(cmdSelCopy_, &QPushButton::clicked, this, &CommDemo::SelCopyClicked);
  connect(cmdEnd_, &QPushButton::clicked, this, &CommDemo::ProgramEnd);
  connect(&folders_, &FolderWindows::closed, this, [this]() { ShowOutputFolder(); });

  DescribeControls();

  const LayoutUnit& u = context_.unit;
  move(u.ToPixelsX(kInitialWindowLeft), u.ToPixelsY(kInitialWindowTop));
}

void CommDemo::DescribeControls() {
  const auto text = [this](TextId id) {
    return QString::fromStdString(Text(id, LanguageOf(context_.settings.UiLanguage)));
  };
  DescribeAsButton(imgFlagJP_, [text]() { return text(TextId::A11yFlagJapanese); });
  DescribeAsButton(imgFlagUS_, [text]() { return text(TextId::A11yFlagEnglish); });
  DescribeAsButton(
      lblFileDir_,
      [this, text]() {
        return text(TextId::A11yOutputFolder).replace(QStringLiteral("%1"), lblFileDir_->text());
      },
      [text]() { return text(TextId::A11yOpensFolder); });
  lblDirc_->setBuddy(lblFileDir_);
  // Readers name the lists by the labels above them.
  lblPort_->setBuddy(cmbPort_);
  lblBaudRate_->setBuddy(cmbBaudRate_);
  PressButtonsOnReturn(this);
  InstallFocusRing(this);
}

void CommDemo::LayoutMainWindow() {
  const LayoutUnit& u = context_.unit;
  const double W = u.CharWidth;
  const double H = u.CharHeight;
  const double listHeight = u.ToTwipsY(cmbPort_->sizeHint().height());
  geometry_ = LayoutMainWindowGeometry(W, H, listHeight, u.ToTwipsX(kFlagPictureSize),
                                       u.ToTwipsY(kFlagPictureSize));
  const MainWindowGeometry& g = geometry_;

  // 1. The port list. A number outside the list selects COM 1, as the user
  // choosing it would; the next save writes 1.
  fraPort_->setGeometry(u.ToPixels(g.fraPort));
  lblPort_->setGeometry(u.ToPixels(g.lblPort));
  cmbPort_->setGeometry(u.ToPixels(g.cmbPort));
  cmbPort_->FillEntries();
  {
    const int wanted = context_.settings.PortNumber - 1;
    const QSignalBlocker blocker(cmbPort_);
    cmbPort_->setCurrentIndex(wanted >= 0 && wanted < kPortEntries ? wanted : 0);
  }
  PortSelected(cmbPort_->currentIndex());

  // 2. The speed list; an index outside it selects 38400 bit/s, the speed
  // such an index opens the port with.
  lblBaudRate_->setGeometry(u.ToPixels(g.lblBaudRate));
  cmbBaudRate_->setGeometry(u.ToPixels(g.cmbBaudRate));
  {
    const QSignalBlocker blocker(cmbBaudRate_);
    cmbBaudRate_->clear();
    for (const char* entry : kSpeedEntries) cmbBaudRate_->addItem(QLatin1String(entry));
    const int wanted = context_.settings.SpeedIndex;
    cmbBaudRate_->setCurrentIndex(wanted >= 0 && wanted < kSpeedEntryCount ? wanted
                                                                           : kDefaultSpeedIndex);
  }
  SpeedSelected(cmbBaudRate_->currentIndex());

  // 3. and 4. The format frame and the flag of the language.
  fraOutKeisiki_->setGeometry(u.ToPixels(g.fraOutKeisiki));
  optSONY_->setGeometry(u.ToPixels(g.optSONY));
  optJPEG_->setGeometry(u.ToPixels(g.optJPEG));
  chkHTML_->setGeometry(u.ToPixels(g.chkHTML));
  imgFlagUS_->setGeometry(u.ToPixels(g.imgFlagUS));
  imgFlagJP_->setGeometry(u.ToPixels(g.imgFlagJP));
  if (LanguageOf(context_.settings.UiLanguage) == Language::Japanese && !JapaneseReadable()) {
    context_.settings.UiLanguage = 1;
  }
  ShowLanguageFlag();

  // 5. The output folder.
  lblDirc_->setGeometry(u.ToPixels(g.lblDirc));
  lblFileDir_->setGeometry(u.ToPixels(g.lblFileDir));
  ShowOutputFolder();

  // 6. The buttons and the window's size.
  cmdSelCopy_->setGeometry(u.ToPixels(g.cmdSelCopy));
  cmdReadDSC_->setGeometry(u.ToPixels(g.cmdReadDSC));
  cmdReadDSC_->setVisible(true);
  cmdEnd_->setGeometry(u.ToPixels(g.cmdEnd));
  setFixedSize(u.ToPixelsX(g.windowWidth), u.ToPixelsY(g.windowHeight));

  // 7. The saved position, kept on the screen.
  PlaceSavedPosition(context_.settings.WindowLeft, context_.settings.WindowTop);
  laidOut_ = true;

  // 8.
  ApplyMainCaptions();
}

void CommDemo::ApplyMainCaptions() {
  const Language language = LanguageOf(context_.settings.UiLanguage);
  const auto text = [language](TextId id) { return QString::fromStdString(Text(id, language)); };
  fraPort_->setTitle(text(TextId::fraPort));
  lblPort_->setText(text(TextId::lblPort));
  lblBaudRate_->setText(text(TextId::lblBaudRate));
  fraOutKeisiki_->setTitle(text(TextId::fraOutKeisiki));
  optSONY_->setText(text(TextId::optSONY));
  optJPEG_->setText(text(TextId::optJPEG));
  chkHTML_->setText(text(TextId::chkHTML));
  lblDirc_->setText(text(TextId::MainLblDirc));
  cmdSelCopy_->setText(text(TextId::cmdSelCopy));
  cmdReadDSC_->setText(text(TextId::cmdReadDSC));
  cmdEnd_->setText(text(TextId::cmdEnd));
}

void CommDemo::ApplyFormatSettings() {
  Settings& s = context_.settings;
  const bool jpeg = s.JpegOutput == PictureFormat::Jpeg;
  (jpeg ? optJPEG_ : optSONY_)->setChecked(true);
  chkHTML_->setEnabled(jpeg);
  chkHTML_->setChecked(s.HtmlOption == 1);
}

WindowPlace CommDemo::PresentPosition() const {
  const LayoutUnit& u = context_.unit;
  // Before the layout the window is at its initial position; where it still
  // is where the layout put it, the exact twips are kept.
  if (!laidOut_) return placed_;
  if (pos() == QPoint(u.ToPixelsX(placed_.left), u.ToPixelsY(placed_.top))) return placed_;
  return {u.ToTwipsX(x()), u.ToTwipsY(y())};
}

void CommDemo::ProgramEnd() {
  if (ended_) return;
  ended_ = true;
  const WindowPlace here = PresentPosition();
  context_.settings.WindowLeft = static_cast<float>(here.left);
  context_.settings.WindowTop = static_cast<float>(here.top);
  const FileResult written = WriteSettings(context_.settingsFile, context_.settings);
  if (!written) {
    // The program ends all the same; the user learns that the choices are lost.
    DebugLine("WriteSettings: " + written.detail);
    FileErrorDialog(written.failureNumber, context_.settings.UiLanguage, context_.messages);
  }
  folders_.CloseAll();
  hide();
  context_.EndProgram(0);
}

bool CommDemo::HtmlOutputOn() const { return chkHTML_->isEnabled() && chkHTML_->isChecked(); }

void CommDemo::HideMainWindow() { hide(); }

void CommDemo::ShowMainWindow() {
  if (ended_) return;
  show();
  raise();
  activateWindow();
  ShowOutputFolder();
}

void CommDemo::OpenFolderWindow(QWidget* opener) { folders_.Open(opener); }

void CommDemo::PortSelected(int index) {
  if (index < 0) return;
  context_.settings.PortNumber = static_cast<std::int16_t>(index + 1);
  FocusCopyButtonIfShown();
}

void CommDemo::SpeedSelected(int index) {
  if (index < 0) return;
  context_.settings.SpeedIndex = static_cast<std::int16_t>(index);
  FocusCopyButtonIfShown();
}

void CommDemo::FocusCopyButtonIfShown() {
  // The layout selects entries before it shows cmdReadDSC; the rule holds back until then.
  if (!cmdReadDSC_->isHidden()) cmdReadDSC_->setFocus();
}

void CommDemo::JpegClicked() {
  chkHTML_->setEnabled(true);
  context_.settings.JpegOutput = PictureFormat::Jpeg;
}

void CommDemo::SonyClicked() {
  chkHTML_->setEnabled(false);
  context_.settings.JpegOutput = PictureFormat::Camera;
}

void CommDemo::HtmlClicked() {
  context_.settings.HtmlOption = chkHTML_->isChecked() ? 1 : 0;
  DebugLine("HTML=" + std::to_string(context_.settings.HtmlOption));
}

void CommDemo::ShowFormatMenu(const QPoint& at) {
  const Language language = LanguageOf(context_.settings.UiLanguage);
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("mnuFormat"));
  QAction* exif = menu.addAction(QString::fromStdString(Text(TextId::ExifOption, language)));
  exif->setObjectName(QStringLiteral("actExif"));
  exif->setCheckable(true);
  exif->setChecked(context_.options.exif);
  // The segment goes into JPEG files only.
  exif->setEnabled(optJPEG_->isChecked());
  connect(exif, &QAction::toggled, this, &CommDemo::ExifToggled);
  // Both files from one read: the JPEG file and, beside it, the camera's own.
  QAction* camera =
      menu.addAction(QString::fromStdString(Text(TextId::KeepCameraFileOption, language)));
  camera->setObjectName(QStringLiteral("actKeepCameraFile"));
  camera->setCheckable(true);
  camera->setChecked(context_.options.cameraFileToo);
  camera->setEnabled(optJPEG_->isChecked());
  connect(camera, &QAction::toggled, this, &CommDemo::CameraFileToggled);
  // Beside the HTML option: a gallery of the folder after each copy, in both formats.
  QAction* gallery = menu.addAction(QString::fromStdString(Text(TextId::GalleryOption, language)));
  gallery->setObjectName(QStringLiteral("actGallery"));
  gallery->setCheckable(true);
  gallery->setChecked(context_.options.gallery);
  connect(gallery, &QAction::toggled, this, &CommDemo::GalleryToggled);
  // How the pictures are named: the presets of the name patterns.
  QMenu* names = menu.addMenu(QString::fromStdString(Text(TextId::FileNamesMenu, language)));
  names->setObjectName(QStringLiteral("mnuFileNames"));
  names->menuAction()->setObjectName(QStringLiteral("actFileNames"));
  auto* presets = new QActionGroup(names);
  const struct {
    const char* name;
    TextId text;
    const char* pattern;
  } kPresets[] = {{"actNameCopyTime", TextId::FileNameCopyTime, kDefaultNamePattern},
                  {"actNameShotTime", TextId::FileNameShotTime, kShotTimeNamePattern},
                  {"actNameShotFolders", TextId::FileNameShotFolders, kShotFoldersNamePattern}};
  for (const auto& preset : kPresets) {
    QAction* a = names->addAction(QString::fromStdString(Text(preset.text, language)));
    a->setObjectName(QString::fromLatin1(preset.name));
    a->setCheckable(true);
    a->setChecked(context_.options.namePattern == preset.pattern);
    presets->addAction(a);
    const std::string pattern = preset.pattern;
    connect(a, &QAction::triggered, this, [this, pattern] { NamePatternChosen(pattern); });
  }
  menu.exec(fraOutKeisiki_->mapToGlobal(at));
}

void CommDemo::CameraFileToggled(bool on) {
  context_.options.cameraFileToo = on;
  KeepProgramOptions();
}

void CommDemo::NamePatternChosen(const std::string& pattern) {
  context_.options.namePattern = pattern;
  KeepProgramOptions();
}

void CommDemo::ExifToggled(bool on) {
  context_.options.exif = on;
  KeepProgramOptions();
}

void CommDemo::GalleryToggled(bool on) {
  context_.options.gallery = on;
  KeepProgramOptions();
}

void CommDemo::KeepProgramOptions() {
  if (context_.optionsFile.empty()) return;
  // Kept at once: the file is the program's own, not one of TOVREX.INI's lines.
  if (const FileResult written = WriteProgramOptions(context_.optionsFile, context_.options);
      !written) {
    FileErrorDialog(written.failureNumber, context_.settings.UiLanguage, context_.messages);
  }
}

void CommDemo::FlagClicked(bool toEnglish) {
  if (!toEnglish && !JapaneseReadable()) return;
  // From the keyboard the focus stays on the flag, which is now the other one.
  const bool focused = imgFlagJP_->hasFocus() || imgFlagUS_->hasFocus();
  context_.settings.UiLanguage = toEnglish ? 1 : 0;
  ShowLanguageFlag();
  ApplyMainCaptions();
  if (focused) (toEnglish ? imgFlagUS_ : imgFlagJP_)->setFocus(Qt::OtherFocusReason);
}

// Without a font for Japanese the texts would be empty boxes: the user is
// told why (in English, which can be read) and the texts stay English.
bool CommDemo::JapaneseReadable() {
  if (context_.JapaneseFontAvailable()) return true;
  context_.messages.Show(
      BoxOf(Text(TextId::JapaneseFontMissing, Language::English), MessageIcon::Information));
  return false;
}

void CommDemo::ShowLanguageFlag() {
  const bool english = context_.settings.UiLanguage != 0;
  imgFlagUS_->setVisible(english);
  imgFlagJP_->setVisible(!english);
}

void CommDemo::ShowOutputFolder() {
  const QString folder = QString::fromStdString(context_.settings.OutputFolder);
  // A long folder gives way in its middle; the tip has it whole.
  lblFileDir_->setText(ElidedPathFor(*lblFileDir_, folder));
  lblFileDir_->setToolTip(folder);
}

void CommDemo::ReadDscClicked() { StartCopy(CopyMode::Full); }

void CommDemo::SelCopyClicked() { StartCopy(CopyMode::Selective); }

void CommDemo::StartCopy(CopyMode mode) {
  // The transfer window's load step lets events run while it lists the
  // pictures; a second click on a copy button meanwhile would open the open
  // port again. It is ignored.
  if (handingOver_) return;
  handingOver_ = true;
  const ScopeExit done([this] { handingOver_ = false; });
  if (!OutputFolderUsable()) return;

  const auto write = [this] { return WriteSettings(context_.settingsFile, context_.settings); };
  if (SaveSettingsBeforeCopy(mode, write, context_.messages) == SettingsSaving::CopyError) {
    EndAfterCopyError();
    return;
  }
  if (port_.OpenCameraPort(RequestOfSettings(context_.settings, mode)) != PortOpening::Open) {
    return;
  }
  const int failure = transfer_.OpenTransferWindow(mode, *this);
  if (failure == 0) return;
  if (mode == CopyMode::Full) {
    ShowCopyError(failure);
  } else if (failure != FailWindowUnloaded) {
    // The window closing itself while it lists the pictures is no failure to trace.
    DebugLine(std::to_string(failure));
  }
}

bool CommDemo::OutputFolderUsable() {
  // Told before the camera is asked, not after its listing.
  const std::string& folder = context_.settings.OutputFolder;
  const std::optional<FolderProblem> problem = OutputFolderProblem(folder);
  if (!problem) return true;
  const Language language = LanguageOf(context_.settings.UiLanguage);
  context_.messages.Show(
      BoxOf(FolderProblemMessage(*problem, folder, language), MessageIcon::Exclamation));
  return false;
}

void CommDemo::ShowCopyError(int failureNumber) {
  context_.messages.Show(BoxOf(CopyErrorMessage(failureNumber), MessageIcon::Stop));
  EndAfterCopyError();
}

void CommDemo::EndAfterCopyError() {
  ended_ = true;
  folders_.CloseAll();
  hide();
  context_.EndProgram(kCopyErrorExit);
}

QMargins CommDemo::FrameMargins() const {
  // The window manager's frame, once the window has one; before that, a
  // title bar and a border as the style draws them.
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  if (outer != inner) {
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
  }
  const int border = std::max(1, style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth));
  const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight);
  return {border, title + border, border, border};
}

void CommDemo::PlaceSavedPosition(double savedLeft, double savedTop) {
  const LayoutUnit& u = context_.unit;
  QRect area(0, 0, 1024, 768);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
  // The whole window, frame and title bar included, must fit the screen.
  const QMargins frame = FrameMargins();
  const double outerWidth = geometry_.windowWidth + u.ToTwipsX(frame.left() + frame.right());
  const double outerHeight = geometry_.windowHeight + u.ToTwipsY(frame.top() + frame.bottom());
  placed_ = PlaceOnScreen(savedLeft - u.ToTwipsX(area.left()), savedTop - u.ToTwipsY(area.top()),
                          outerWidth, outerHeight, u.ToTwipsX(area.width()),
                          u.ToTwipsY(area.height()), u.CharWidth, u.CharHeight);
  placed_.left += u.ToTwipsX(area.left());
  placed_.top += u.ToTwipsY(area.top());
  move(u.ToPixelsX(placed_.left), u.ToPixelsY(placed_.top));
}

bool CommDemo::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) ShowOutputFolder();
  if (event->type() == QEvent::Show && laidOut_ && !framePlaced_) {
    // The real frame is known once the window manager has framed the
    // window: the position is checked again against it.
    framePlaced_ = true;
    QTimer::singleShot(0, this, [this]() {
      if (!ended_) PlaceSavedPosition(placed_.left, placed_.top);
    });
  }
  return QWidget::event(event);
}

void CommDemo::closeEvent(QCloseEvent* event) {
  ProgramEnd();
  event->accept();
}

}  // namespace tovrex
