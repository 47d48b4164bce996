#pragma once
// Geometry of the output-folder window frmSetDir in twips, from the layout
// unit W x H: 57 W by 22.5 H (outer size). Controls inside fraSpace count
// from its corner. Row k (0 to 2 here) of the estimate is lbl4 and lbl3 (k+1).

#include <array>

#include "ui/common/layout_unit.h"

namespace tovrex {

struct FolderWindowGeometry {
  TwipRect lbl1, lblOut, DrvOut, DirOut, fraSpace;
  TwipRect lbl2, lbl5;
  std::array<TwipRect, 3> lbl4, lbl3;
  TwipRect cmdExit, cmdOK;
  double windowWidth = 0;
  double windowHeight = 0;
};

// `listHeight` is the drive list's own height in twips.
FolderWindowGeometry LayoutFolderWindowGeometry(double W, double H, double listHeight);

}  // namespace tovrex
