#pragma once
// The main window CommDemo: port and speed, output format, HTML option, the
// language flags, the output folder, and the two copy buttons that open the
// serial port and hand over to the transfer window.

#include <QWidget>

#include "ui/main/camera_port.h"
#include "ui/main/main_window_layout.h"
#include "ui/main/program_context.h"
#include "ui/main/transfer_opener.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tovrex {

class ClickableLabel;
class FolderWindows;
class PortList;

// The window's position before anything has placed it, in twips.
inline constexpr double kInitialWindowLeft = 780;
inline constexpr double kInitialWindowTop = 6675;

class CommDemo : public QWidget, public TransferHost {
  Q_OBJECT
 public:
  CommDemo(ProgramContext& context, CameraPort& port, TransferOpener& transfer,
           FolderWindows& folders);

  // Load step 8: places every control, fills and selects the lists, shows the
  // flag of the language, the output folder, the window's size and position
  // (kept on the screen), and the captions.
  void LayoutMainWindow();
  void ApplyMainCaptions();
  // Load steps 9 and 10: output format and the tick of chkHTML.
  void ApplyFormatSettings();
  // Left and top edge of the window now, in twips.
  WindowPlace PresentPosition() const;
  // WindowLeft/WindowTop from the window, WriteSettings, and the program ends.
  void ProgramEnd();

  const MainWindowGeometry& Geometry() const { return geometry_; }

  // TransferHost
  ProgramContext& Context() override { return context_; }
  bool HtmlOutputOn() const override;
  void HideMainWindow() override;
  void ShowMainWindow() override;
  void OpenFolderWindow(QWidget* opener) override;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void PortSelected(int index);
  void SpeedSelected(int index);
  void FocusCopyButtonIfShown();
  void JpegClicked();
  void SonyClicked();
  void HtmlClicked();
  // The format frame's menu: the choices beyond the seven settings.
  void ShowFormatMenu(const QPoint& at);
  void ExifToggled(bool on);
  void GalleryToggled(bool on);
  void CameraFileToggled(bool on);
  void NamePatternChosen(const std::string& pattern);
  void KeepProgramOptions();
  // Names for screen readers, the keys of the labels and the focus ring.
  void DescribeControls();
  void FlagClicked(bool toEnglish);
  bool JapaneseReadable();
  void ShowLanguageFlag();
  void ShowOutputFolder();
  void ReadDscClicked();
  void SelCopyClicked();
  void StartCopy(CopyMode mode);
  // The output folder can take pictures; otherwise says why and returns false.
  bool OutputFolderUsable();
  // Places the window at a saved position, its frame kept on the screen.
  void PlaceSavedPosition(double savedLeft, double savedTop);
  QMargins FrameMargins() const;
  void ShowCopyError(int failureNumber);
  void EndAfterCopyError();

  ProgramContext& context_;
  CameraPort& port_;
  TransferOpener& transfer_;
  FolderWindows& folders_;
  MainWindowGeometry geometry_;
  WindowPlace placed_{kInitialWindowLeft, kInitialWindowTop};
  bool laidOut_ = false;
  bool framePlaced_ = false;  // the position was checked against the real frame
  bool handingOver_ = false;  // a copy button is opening the port and the transfer window
  bool ended_ = false;

  QGroupBox* fraPort_;
  QLabel* lblPort_;
  PortList* cmbPort_;
  QLabel* lblBaudRate_;
  QComboBox* cmbBaudRate_;
  QGroupBox* fraOutKeisiki_;
  QRadioButton* optSONY_;
  QRadioButton* optJPEG_;
  QCheckBox* chkHTML_;
  ClickableLabel* imgFlagJP_;
  ClickableLabel* imgFlagUS_;
  ClickableLabel* lblDirc_;
  ClickableLabel* lblFileDir_;
  QPushButton* cmdSelCopy_;
  QPushButton* cmdReadDSC_;
  QPushButton* cmdEnd_;
};

}  // namespace tovrex
