#pragma once
// Everything the transfer window draws or does to windows, as its adapter
// asks for it. The Qt window implements it by drawing and forwards its clicks
// to the adapter. No rule of behaviour lives behind this interface.

#include <cstdint>
#include <optional>
#include <string>

#include "camera/cell_number.h"
#include "transfer/copy_mode.h"

namespace tovrex {

// The colours of a cell: light grey RGB(192,192,192) not chosen, cyan
// RGB(0,255,255) chosen, red RGB(255,0,0) chosen but over the free space.
enum class CellColour { Grey, Cyan, Red };

// The window's controls by their names. Indexed controls (the cells lblP 1 to
// 110, the headings lblC 0 to 5 and the values lblInfo 0 to 5 of fraInfo)
// carry their index in ControlRef.
enum class Control {
  Window,  // its caption is the window title
  lblDirc,
  lblFileDir,
  fraCyber,
  lblP,
  cmdCancelAll,
  cmdSelectAll,
  lblOutFile,
  lblStatus,
  fraInfo,
  lblC,
  lblInfo,
  fraSpace,
  lblC2,
  lblC3,
  lblSpace,
  lblTotSize,
  cmdCancel,
  cmdStartCopy,
};

struct ControlRef {
  Control control;
  int index = 0;  // of an indexed control: lblP 1 to 110, lblC and lblInfo 0 to 5
  bool operator==(const ControlRef&) const = default;

  // The cell's label lblP.
  static ControlRef OfCell(CellNumber cell) { return {Control::lblP, cell.Number()}; }
  // The cell a ControlRef names; nothing for any other control.
  std::optional<CellNumber> Cell() const {
    return control == Control::lblP ? CellNumber::Of(index) : std::nullopt;
  }
};

class TransferView {
 public:
  virtual ~TransferView() = default;

  // Sizes and places every control for the copy mode and centres the
  // window. Geometry only.
  virtual void LayoutWindow(CopyMode mode) = 0;
  // Makes the window visible at once, without waiting for anything.
  virtual void ShowWindow() = 0;

  virtual void SetVisible(ControlRef control, bool visible) = 0;
  virtual void SetCaption(ControlRef control, const std::string& caption) = 0;
  // The tip shown over a control; none when empty.
  virtual void SetToolTip(ControlRef control, const std::string& tip) = 0;
  // Whether `text` fits the label on one line as it is laid out.
  virtual bool Fits(ControlRef control, const std::string& text) const = 0;
  // Cell `cell` in `colour`, drawn filled with it or without a background of
  // its own (the frame's colour shows behind its number).
  virtual void SetCellLook(CellNumber cell, CellColour colour, bool filled) = 0;
  // Cell `cell` carries the mark of a picture the output folder already
  // holds, as `file`; no mark when `file` is empty.
  virtual void SetCellMark(CellNumber cell, const std::string& file) = 0;
  virtual void SetFocus(ControlRef control) = 0;
  virtual void Beep() = 0;

  // The one-shot timer timJusin (1000 ms); when it fires, the window calls
  // TransferWindowAdapter::TimerTick.
  virtual void SetTimerEnabled(bool enabled) = 0;

  // Opens the output-folder window without waiting for it to close.
  virtual void OpenFolderWindow() = 0;
  virtual void HideMainWindow() = 0;
  virtual void ShowMainWindow() = 0;
  // Unloads the transfer window. The adapter and its session may still be
  // running further up the call stack: hide at once, destroy them and the
  // window only once control is back in the outermost event loop.
  virtual void CloseWindow() = 0;
  // Ends the whole program (after an unexpected failure while loading).
  virtual void EndProgram() = 0;

  // Lets the user interface process its pending events; clicks forwarded
  // from here re-enter the adapter.
  virtual void ProcessEvents() = 0;
};

}  // namespace tovrex
