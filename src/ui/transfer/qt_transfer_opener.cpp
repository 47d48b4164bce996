#include "ui/transfer/qt_transfer_opener.h"

#include "common/file_errors.h"

namespace tovrex {

QtTransferOpener::~QtTransferOpener() { delete window_.data(); }

int QtTransferOpener::OpenTransferWindow(CopyMode mode, TransferHost& host) {
  if (window_ && !window_->Unloaded()) {
    // One transfer window at a time: the one that is open comes forward.
    window_->ShowWindow();
    return 0;
  }
  pictures_ = PictureTable{};
  auto* window = new FrmJusin(link_, pictures_, host, mode);
  window_ = window;
  window->Load();
  // The window is destroyed from the event loop only, so it is still here.
  if (window->EndedProgram()) return 0;
  if (window->Unloaded()) return FailWindowUnloaded;
  window->ShowWindow();
  return 0;
}

}  // namespace tovrex
