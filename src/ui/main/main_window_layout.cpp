/*
 * Places the controls of the main window by plain arithmetic in twips and fits a remembered window
 * position to the screen. LayoutMainWindowGeometry works as a chain: it anchors one frame, then
 * derives each later rectangle from edges already computed, so the assignments have to stay in
 * this order. PlaceOnScreen is independent of it and takes the finished window size as an
 * argument.
 */
#include "ui/main/main_window_layout.h"

#include <cmath>

namespace tovrex {
namespace {

// Left edge of a control of `width` whose right edge lines up with `other`'s.
double RightAligned(const TwipRect& other, double width) { return other.right() - width; }

}  // namespace

MainWindowGeometry LayoutMainWindowGeometry(double W, double H, double listHeight, double flagWidth,
                                            double flagHeight) {
  MainWindowGeometry g;
  // The anchor of the layout: it spans 3 W to 19.6 W and 0.5 H to 8.5 H, and moving it shifts
  // nearly everything below.
  g.fraPort = {3 * W, 0.5 * H, 16.6 * W, 8 * H};
  g.lblPort = {W, 1.5 * H, 8 * W, H};
  g.cmbPort = {g.lblPort.left, g.lblPort.bottom(), 10 * W, listHeight};
  // The step of 2.2 H is the room for the list above, so a `listHeight` beyond that would run into
  // this label.
  g.lblBaudRate = {g.cmbPort.left, g.cmbPort.top + 2.2 * H, 10 * W, H};
  g.cmbBaudRate = {g.lblBaudRate.left, g.lblBaudRate.bottom(), 14 * W, listHeight};

  // The top is counted back from the bottom of fraPort: 8.5 H - 5.5 H = 3 H, so both frames end on
  // one line and the flags fit above this one.
  g.fraOutKeisiki = {g.fraPort.right() + 5 * W, g.fraPort.bottom() - 5.5 * H, 16 * W, 5.5 * H};
  g.optSONY = {2 * W, 1.5 * H, 12 * W, H};
  g.optJPEG = {g.optSONY.left, g.optSONY.bottom() + 0.2 * H, g.optSONY.width, H};
  g.chkHTML = {g.optJPEG.left + 1.5 * W, g.optJPEG.bottom() + 0.2 * H, 9 * W, H};
  g.imgFlagUS = {RightAligned(g.fraOutKeisiki, flagWidth), g.fraPort.top, flagWidth, flagHeight};
  // Both flags get the same rectangle, so they lie on top of each other.
  g.imgFlagJP = {g.imgFlagUS.left, g.imgFlagUS.top, flagWidth, flagHeight};

  g.lblDirc = {g.fraPort.left, g.fraPort.bottom() + 0.5 * H, 9 * W, H};
  // The width adds up to 30.6 W from a left edge of 12 W, which ends the field at 42.6 W, 3 W
  // short of the window's right edge.
  g.lblFileDir = {g.lblDirc.right(), g.lblDirc.top,
                  g.fraPort.width + g.fraOutKeisiki.width - g.lblDirc.width + 7 * W, H};

  g.cmdSelCopy = {g.fraPort.left, g.lblDirc.bottom() + 0.5 * H, 22 * W, 1.8 * H};
  g.cmdReadDSC = {RightAligned(g.cmdSelCopy, 15 * W), g.cmdSelCopy.bottom() + 0.5 * H, 15 * W,
                  4 * H};
  // Top 14.3 H plus 2.5 H gives 16.8 H, the same bottom edge as cmdReadDSC; a change to either
  // height needs the offset of 1.5 H adjusted.
  g.cmdEnd = {RightAligned(g.fraOutKeisiki, 11.6 * W), g.cmdReadDSC.top + 1.5 * H, 11.6 * W,
              2.5 * H};
  g.windowWidth = g.cmdEnd.right() + 5 * W;
  g.windowHeight = g.cmdReadDSC.bottom() + 2 * H;
  return g;
}

WindowPlace PlaceOnScreen(double savedLeft, double savedTop, double windowWidth,
                          double windowHeight, double screenWidth, double screenHeight, double W,
                          double H) {
  // A value that is no number at all counts as lying off the screen.
  if (!std::isfinite(savedLeft)) savedLeft = screenWidth;
  if (!std::isfinite(savedTop)) savedTop = screenHeight;
  WindowPlace place;
  // With a screen of 15360 and a window of 6000, a saved 12000 would end at 18000 and becomes
  // 9360.
  place.left = savedLeft + windowWidth < screenWidth ? savedLeft : screenWidth - windowWidth;
  // Tested last, so for a window wider than the screen, where the line above gives a negative
  // value, the left edge wins and the right side hangs over.
  if (place.left < W) place.left = W;
  place.top = savedTop + windowHeight < screenHeight ? savedTop : screenHeight - windowHeight;
  if (place.top < H) place.top = H;
  return place;
}

}  // namespace tovrex
