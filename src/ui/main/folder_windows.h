#pragma once
// The one output-folder window of the program. The main window and the
// transfer window open it without waiting; opening it while it is open brings
// it forward. When it closes, the window that opened it becomes active again.

#include <QObject>
#include <QPointer>

#include "ui/main/frm_set_dir.h"
#include "ui/main/program_context.h"

class QWidget;

namespace tovrex {

class FolderWindows : public QObject {
  Q_OBJECT
 public:
  explicit FolderWindows(ProgramContext& context);
  ~FolderWindows() override;

  // Loads and shows frmSetDir, or activates the one that is open.
  FrmSetDir* Open(QWidget* opener);
  // The open window, or null.
  FrmSetDir* Current() const { return window_; }
  // Closes the open window (program end); OutputFolder stays as it is.
  void CloseAll();

 signals:
  // The window has closed; `opener` (possibly null) is active again.
  void closed(QWidget* opener);

 private:
  ProgramContext& context_;
  QPointer<FrmSetDir> window_;
  QPointer<QWidget> opener_;
};

}  // namespace tovrex
