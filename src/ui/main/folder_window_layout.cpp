/*
 * Computes the rectangles of the output-folder window by chaining them: most positions derive from
 * a neighbour's edge, so moving one control shifts those after it. The window size comes last,
 * from lblOut and cmdOK.
 */
#include "ui/main/folder_window_layout.h"

namespace tovrex {

FolderWindowGeometry LayoutFolderWindowGeometry(double W, double H, double listHeight) {
  FolderWindowGeometry g;
  g.lbl1 = {W, 0.5 * H, 8 * W, H};
  g.lblOut = {g.lbl1.right(), g.lbl1.top, 45 * W, H};
  g.DrvOut = {g.lblOut.left, g.lbl1.bottom() + H, 9 * W, listHeight};
  // lblOut spans 9 W to 54 W and DrvOut ends at 18 W, so DirOut starts at 22 W and is 32 W wide,
  // ending level with lblOut.
  const double dirLeft = g.DrvOut.right() + 4 * W;
  g.DirOut = {dirLeft, g.DrvOut.top, g.lblOut.right() - dirLeft, 14 * H};
  g.fraSpace = {g.lbl1.left, g.DirOut.bottom() - 7 * H, 19 * W, 7 * H};

  g.lbl2 = {W, 1.5 * H, 12 * W, H};
  g.lbl5 = {g.lbl2.right() + 0.3 * W, g.lbl2.top, 4 * W, H};
  g.lbl4[0] = {6 * W, g.lbl2.bottom() + 0.4 * H, 4 * W, H};
  g.lbl3[0] = {g.lbl4[0].right(), g.lbl4[0].top, 6 * W, H};
  for (std::size_t k = 1; k < 3; ++k) {
    g.lbl4[k] = {g.lbl4[0].left, g.lbl4[k - 1].bottom() + 0.2 * H, 4 * W, H};
    g.lbl3[k] = {g.lbl3[0].left, g.lbl4[k].top, g.lbl3[0].width, H};
  }

  g.cmdExit = {g.fraSpace.left + 2 * W, g.fraSpace.bottom() + H, 10 * W, 3 * H};
  g.cmdOK = {g.DirOut.right() - 10 * W - 2 * W, g.cmdExit.top, 10 * W, 3 * H};
  g.windowWidth = g.lblOut.right() + 3 * W;
  g.windowHeight = g.cmdOK.bottom() + 2 * H;
  return g;
}

}  // namespace tovrex
