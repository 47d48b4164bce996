#pragma once
// Geometry of the transfer window frmJusin in twips, from the layout unit
// W x H and the copy mode. Cells and the two selection buttons count from the
// corner of fraCyber, the headings and values from the corner of their frame.

#include <array>

#include "camera/cell_number.h"
#include "transfer/copy_mode.h"
#include "ui/common/layout_unit.h"

namespace tovrex {

struct TransferWindowGeometry {
  TwipRect lblDirc, lblFileDir;
  CellArray<TwipRect> lblP;
  TwipRect cmdCancelAll, cmdSelectAll, fraCyber;
  TwipRect lblOutFile, lblStatus;
  std::array<TwipRect, 6> lblC{}, lblInfo{};
  TwipRect fraInfo;
  TwipRect lblC2, lblC3, lblSpace, lblTotSize, fraSpace;
  TwipRect cmdCancel, cmdStartCopy;
  // The window itself, centred on the screen.
  TwipRect window;
  // Distance between neighbouring cells, whole twips.
  double columnStep = 0;
  double rowStep = 0;
};

// A full copy ends fraCyber below the grid, a selective copy below the
// selection buttons. `screenWidth` and `screenHeight` in twips.
TransferWindowGeometry LayoutTransferWindowGeometry(double W, double H, CopyMode mode,
                                                    double screenWidth, double screenHeight);

// A coordinate as a whole number of twips: the nearest one, an exact half
// going to the even neighbour, as an integer coordinate takes it.
double WholeTwips(double twips);

}  // namespace tovrex
