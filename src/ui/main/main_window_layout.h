#pragma once
// Geometry of the main window CommDemo in twips, from the layout unit W x H.
// Controls inside a frame count from the frame's corner. The window's size is
// its outer size: 45.6 W by 18.8 H.

#include "ui/common/layout_unit.h"

namespace tovrex {

struct MainWindowGeometry {
  TwipRect fraPort, lblPort, cmbPort, lblBaudRate, cmbBaudRate;
  TwipRect fraOutKeisiki, optSONY, optJPEG, chkHTML;
  TwipRect imgFlagUS, imgFlagJP;
  TwipRect lblDirc, lblFileDir;
  TwipRect cmdSelCopy, cmdReadDSC, cmdEnd;
  double windowWidth = 0;
  double windowHeight = 0;
};

// `listHeight` is a drop-down list's own height, `flagWidth` and `flagHeight`
// the size of a flag picture, all in twips.
MainWindowGeometry LayoutMainWindowGeometry(double W, double H, double listHeight, double flagWidth,
                                            double flagHeight);

struct WindowPlace {
  double left = 0;
  double top = 0;
  bool operator==(const WindowPlace&) const = default;
};

// Where a window saved at `savedLeft`, `savedTop` goes so that it lies on a
// screen of `screenWidth` x `screenHeight` (all twips): moved back to the
// right or bottom edge when it would end beyond it, and never nearer the left
// or top edge than W or H.
WindowPlace PlaceOnScreen(double savedLeft, double savedTop, double windowWidth,
                          double windowHeight, double screenWidth, double screenHeight, double W,
                          double H);

}  // namespace tovrex
