#pragma once
// The transfer window frmJusin: the grid of picture cells, the shot data of
// one picture, the free space and total size, and the start, stop and exit
// buttons. It draws what its TransferWindowAdapter asks for and forwards every
// click, the timer's tick and its activation to it; no rule of behaviour
// lives here.

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "camera/picture_table.h"
#include "link/camera_link.h"
#include "ui/main/transfer_opener.h"
#include "ui/transfer/run_watch.h"
#include "ui/transfer/transfer_view.h"
#include "ui/transfer/transfer_window_adapter.h"
#include "ui/transfer/transfer_window_layout.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

namespace tovrex {

class CellGridKeys;
class ClickableLabel;

// Exit status of a program ended by an unexpected failure while the window loaded.
inline constexpr int kTransferLoadFailureExit = 1;

class FrmJusin final : public QWidget, public TransferView {
  Q_OBJECT
 public:
  // `link` (its port open), `pictures` and `host` must outlive the window.
  FrmJusin(CameraLink& link, PictureTable& pictures, TransferHost& host, CopyMode mode);
  ~FrmJusin() override;

  // The load step of the window; a selective copy lists the pictures here.
  void Load();

  const TransferWindowAdapter& Adapter() const { return *adapter_; }
  const RunWatch& Watch() const { return *watch_; }
  const TransferWindowGeometry& Geometry() const { return geometry_; }
  // The window has been unloaded (it is hidden and will be destroyed).
  bool Unloaded() const { return adapter_->Closed(); }
  // An unexpected failure while loading ended the program.
  bool EndedProgram() const { return endedProgram_; }

  // TransferView
  void LayoutWindow(CopyMode mode) override;
  void ShowWindow() override;
  void SetVisible(ControlRef control, bool visible) override;
  void SetCaption(ControlRef control, const std::string& caption) override;
  void SetToolTip(ControlRef control, const std::string& tip) override;
  bool Fits(ControlRef control, const std::string& text) const override;
  void SetCellLook(CellNumber cell, CellColour colour, bool filled) override;
  void SetCellMark(CellNumber cell, const std::string& file) override;
  void SetFocus(ControlRef control) override;
  void Beep() override;
  void SetTimerEnabled(bool enabled) override;
  void OpenFolderWindow() override;
  void HideMainWindow() override;
  void ShowMainWindow() override;
  void CloseWindow() override;
  void EndProgram() override;
  void ProcessEvents() override;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Runs a handler of the adapter; once the outermost one has returned after
  // the window was unloaded, the window is destroyed from the event loop.
  void Forward(const std::function<void(TransferWindowAdapter&)>& handler);
  void DestroyWhenIdle();
  QWidget* WidgetOf(ControlRef control) const;
  // The keyboard and screen-reader side of the controls.
  void DescribeControls();
  void NameValue(QWidget* widget);
  void PressCellFromKeyboard(CellNumber cell);

  TransferHost& host_;
  std::unique_ptr<RunWatch> watch_;
  std::unique_ptr<TransferWindowAdapter> adapter_;
  TransferWindowGeometry geometry_;
  int forwardDepth_ = 0;
  bool unloading_ = false;
  bool destroying_ = false;
  bool endedProgram_ = false;

  ClickableLabel* lblDirc_;
  ClickableLabel* lblFileDir_;
  QGroupBox* fraCyber_;
  CellArray<ClickableLabel*> lblP_;
  QPushButton* cmdCancelAll_;
  QPushButton* cmdSelectAll_;
  QLabel* lblOutFile_;
  QLabel* lblStatus_;
  QGroupBox* fraInfo_;
  std::array<QLabel*, 6> lblC_{};
  std::array<QLabel*, 6> lblInfo_{};
  QGroupBox* fraSpace_;
  QLabel* lblC2_;
  QLabel* lblC3_;
  QLabel* lblSpace_;
  QLabel* lblTotSize_;
  QPushButton* cmdCancel_;
  QPushButton* cmdStartCopy_;
  QTimer* timJusin_;
  CellGridKeys* grid_ = nullptr;
};

}  // namespace tovrex
