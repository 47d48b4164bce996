/*
 * Keeps at most one output-folder window and remembers who opened it, so that its closing signal
 * can bring the opener forward before closed is emitted.
 */
#include "ui/main/folder_windows.h"

#include <QWidget>

#include "ui/main/frm_set_dir.h"

namespace tovrex {

FolderWindows::FolderWindows(ProgramContext& context) : context_(context) {}

FolderWindows::~FolderWindows() { CloseAll(); }

FrmSetDir* FolderWindows::Open(QWidget* opener) {
  if (window_) {
    window_->raise();
    window_->activateWindow();
    return window_;
  }
  opener_ = opener;
  window_ = new FrmSetDir(context_);
  connect(window_, &FrmSetDir::closing, this, [this]() {
    QWidget* openedBy = opener_;
    if (openedBy != nullptr && openedBy->isVisible()) {
      openedBy->raise();
      openedBy->activateWindow();
    }
    emit closed(openedBy);
  });
  window_->show();
  window_->raise();
  window_->activateWindow();
  window_->Activate();
  return window_;
}

void FolderWindows::CloseAll() {
  if (!window_) return;
  // Closed, not confirmed: OutputFolder is left as it is.
  window_->close();
  // With WA_DeleteOnClose, close() only schedules the deletion. Deleting here ends the window at
  // once, and the QPointer becomes null by itself.
  delete window_;
}

}  // namespace tovrex
