/*
 * Works out the rectangle of every control and of the window from one unit of width W and one of
 * height H, the copy mode and the screen size. Many rectangles are built from ones already set, so
 * the order of the statements matters. Labels inside a frame are placed relative to that frame,
 * the rest relative to the window.
 */
#include "ui/transfer/transfer_window_layout.h"

#include <cmath>

namespace tovrex {

double WholeTwips(double twips) {
  // Products such as 3.3 * 105 land a hair off the exact half they stand for;
  // they are snapped back before the half goes to the even neighbour.
  const double snapped = std::round(twips * 1e6) / 1e6;
  // Under the default rounding mode 346.5 gives 346 and 347.5 gives 348.
  return std::nearbyint(snapped);
}

TransferWindowGeometry LayoutTransferWindowGeometry(double W, double H, CopyMode mode,
                                                    double screenWidth, double screenHeight) {
  TransferWindowGeometry g;
  g.lblDirc = {W, H, 9 * W, H};
  g.lblFileDir = {g.lblDirc.right(), g.lblDirc.top, 52 * W, H};

  const TwipRect first{2 * W, 1.5 * H, 3 * W, 1.3 * H};
  // The step is rounded once and then multiplied, so the gaps stay equal. With W = 105, 3.3 * 105
  // is 346.5 and the step 346, which leaves 31 between cells 315 wide.
  g.columnStep = WholeTwips(first.width + 0.3 * W);
  g.rowStep = WholeTwips(first.height + 0.3 * H);
  for (const CellNumber k : AllCells()) {
    // Ten cells a row.
    const int column = static_cast<int>(k.Index() % 10);
    const int row = static_cast<int>(k.Index() / 10);
    g.lblP[k] = {first.left + column * g.columnStep, first.top + row * g.rowStep, first.width,
                 first.height};
  }
  const TwipRect& last = g.lblP[CellNumber::Last()];
  g.cmdCancelAll = {g.lblP[CellNumber(2)].left, last.bottom() + 0.5 * H, 12 * W, 1.4 * H};
  g.cmdSelectAll = {g.lblP[CellNumber(6)].left, g.cmdCancelAll.top, 12 * W, 1.4 * H};
  // A full copy never shows the two buttons, so its frame ends one H below the last row of cells.
  const double frameHeight =
      mode == CopyMode::Full ? last.bottom() + H : g.cmdSelectAll.bottom() + H;
  g.fraCyber = {g.lblDirc.left, g.lblDirc.bottom() + 0.5 * H,
                g.lblP[CellNumber(10)].right() + 2 * W, frameHeight};

  g.lblOutFile = {g.fraCyber.right() + W, g.fraCyber.top + 0.5 * H, 15 * W, H};
  g.lblStatus = {g.lblOutFile.right() + 2 * W, g.lblOutFile.top, 6 * W, H};

  g.lblC[0] = {0.5 * W, 1.2 * H, 9 * W, H};
  for (std::size_t j = 1; j < 6; ++j)
    g.lblC[j] = {0.5 * W, g.lblC[j - 1].bottom() + 0.2 * H, 9 * W, H};
  g.lblInfo[0] = {g.lblC[0].right() + 0.5 * W, g.lblC[0].top, 12 * W, H};
  for (std::size_t j = 1; j < 6; ++j) g.lblInfo[j] = {g.lblInfo[0].left, g.lblC[j].top, 12 * W, H};
  g.fraInfo = {g.lblOutFile.left, g.lblOutFile.bottom() + 0.7 * H, g.lblInfo[0].right() + W,
               g.lblInfo[5].bottom() + 0.5 * H};

  g.lblC2 = {0.5 * W, 1.2 * H, 9 * W, H};
  g.lblC3 = {0.5 * W, g.lblC2.bottom() + 0.2 * H, 9 * W, H};
  g.lblSpace = {g.lblC2.right() + 0.3 * W, g.lblC2.top, 12 * W, H};
  g.lblTotSize = {g.lblSpace.left, g.lblC3.top, 12 * W, H};
  g.fraSpace = {g.fraInfo.left, g.fraInfo.bottom() + 0.5 * H, g.lblTotSize.right() + W,
                g.lblTotSize.bottom() + 0.5 * H};

  // Both buttons end on the lower edge of fraCyber and so move with the copy mode.
  g.cmdCancel = {g.fraSpace.left, g.fraCyber.bottom() - 3 * H, 8 * W, 3 * H};
  g.cmdStartCopy = {g.fraSpace.right() - 14 * W, g.fraCyber.bottom() - 5 * H, 14 * W, 5 * H};

  const double width = g.lblFileDir.right() + 2 * W;
  const double height = g.cmdStartCopy.bottom() + 2 * H;
  g.window = {(screenWidth - width) / 2, (screenHeight - height) / 2, width, height};
  return g;
}

}  // namespace tovrex
