#pragma once
// The layout unit of every window: the width and height, in twips, of the
// text "0" in the main window's font, and the conversion between twips
// (1/1440 inch) and the screen's pixels.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>

class QWidget;

namespace tovrex {

// A rectangle in twips, as the layout tables give it.
struct TwipRect {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  double right() const { return left + width; }
  double bottom() const { return top + height; }
  bool operator==(const TwipRect&) const = default;
};

struct LayoutUnit {
  std::int16_t CharWidth = 105;  // twips
  std::int16_t CharHeight = 240;
  double twipsPerPixelX = 15;  // 15 at 96 dots per inch
  double twipsPerPixelY = 15;

  int ToPixelsX(double twips) const;
  int ToPixelsY(double twips) const;
  QRect ToPixels(const TwipRect& rect) const;
  double ToTwipsX(int pixels) const { return pixels * twipsPerPixelX; }
  double ToTwipsY(int pixels) const { return pixels * twipsPerPixelY; }
};

// Measures "0" in `window`'s font on the screen the window is meant for.
LayoutUnit MeasureLayoutUnit(const QWidget& window);

}  // namespace tovrex
