#pragma once
// The hand-over from the main window to the transfer window frmJusin. The
// main window opens the serial port and then asks a TransferOpener for the
// window; the transfer window reaches back through the TransferHost.

#include <QWidget>

#include "transfer/copy_mode.h"
#include "ui/main/program_context.h"

namespace tovrex {

// What the main window offers the transfer window while it is open.
class TransferHost {
 public:
  virtual ~TransferHost() = default;
  // Settings, ProgramFolder, CharWidth/CharHeight, CopyMode, message boxes,
  // the beep, free space and program end.
  virtual ProgramContext& Context() = 0;
  // HTML output: chkHTML both enabled and ticked.
  virtual bool HtmlOutputOn() const = 0;
  // The transfer window hides the main window while it is active and shows it
  // again when it unloads.
  virtual void HideMainWindow() = 0;
  virtual void ShowMainWindow() = 0;
  // Opens the output-folder window without waiting; `opener` becomes active
  // again when it closes.
  virtual void OpenFolderWindow(QWidget* opener) = 0;
};

class TransferOpener {
 public:
  virtual ~TransferOpener() = default;
  // Opens frmJusin for a copy of `mode` without waiting for
  // it to close; the window's load step runs inside this call. The serial
  // port is open and its sequence rewound. Returns 0, or the failure number
  // of the opening: 364 (FailWindowUnloaded) when the window unloaded itself
  // during its load step.
  virtual int OpenTransferWindow(CopyMode mode, TransferHost& host) = 0;
};

}  // namespace tovrex
