#include "ui/common/layout_unit.h"

#include <QFontMetrics>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace tovrex {
namespace {

// Pixel coordinates stay far inside int even for absurd twip values (a saved
// position of 1e30 twips, say).
int ClampedPixels(double twips, double twipsPerPixel) {
  const double pixels = std::round(twips / twipsPerPixel);
  return static_cast<int>(std::clamp(pixels, -1.0e6, 1.0e6));
}

std::int16_t ClampedUnit(double twips) {
  return static_cast<std::int16_t>(std::clamp(std::round(twips), 1.0, 32767.0));
}

}  // namespace

int LayoutUnit::ToPixelsX(double twips) const { return ClampedPixels(twips, twipsPerPixelX); }
int LayoutUnit::ToPixelsY(double twips) const { return ClampedPixels(twips, twipsPerPixelY); }

QRect LayoutUnit::ToPixels(const TwipRect& r) const {
  // Both edges are rounded, so that neighbours that touch in twips touch in pixels.
  const int left = ToPixelsX(r.left);
  const int top = ToPixelsY(r.top);
  return QRect(left, top, ToPixelsX(r.right()) - left, ToPixelsY(r.bottom()) - top);
}

LayoutUnit MeasureLayoutUnit(const QWidget& window) {
  LayoutUnit unit;
  const int dpiX = window.logicalDpiX();
  const int dpiY = window.logicalDpiY();
  if (dpiX > 0) unit.twipsPerPixelX = 1440.0 / dpiX;
  if (dpiY > 0) unit.twipsPerPixelY = 1440.0 / dpiY;
  const QFontMetrics metrics(window.font());
  unit.CharWidth = ClampedUnit(metrics.horizontalAdvance(QLatin1Char('0')) * unit.twipsPerPixelX);
  unit.CharHeight = ClampedUnit(metrics.height() * unit.twipsPerPixelY);
  return unit;
}

}  // namespace tovrex
