#pragma once
// Opens the transfer window frmJusin for the main window's copy buttons. It
// keeps the picture table of the run and the window that is open.

#include <QPointer>

#include "camera/picture_table.h"
#include "link/camera_link.h"
#include "ui/main/transfer_opener.h"
#include "ui/transfer/frm_jusin.h"

namespace tovrex {

class QtTransferOpener final : public TransferOpener {
 public:
  // `link` talks over the main window's port Comm1 and outlives the opener.
  explicit QtTransferOpener(CameraLink& link) : link_(link) {}
  ~QtTransferOpener() override;  // destroys a window still open
  QtTransferOpener(const QtTransferOpener&) = delete;
  QtTransferOpener& operator=(const QtTransferOpener&) = delete;

  int OpenTransferWindow(CopyMode mode, TransferHost& host) override;

  // The open window, or null once it has been destroyed.
  FrmJusin* Current() const { return window_; }
  const PictureTable& Pictures() const { return pictures_; }

 private:
  CameraLink& link_;
  PictureTable pictures_;
  QPointer<FrmJusin> window_;
};

}  // namespace tovrex
