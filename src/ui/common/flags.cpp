#include "ui/common/flags.h"

#include <QPainter>

namespace tovrex {
namespace {

const QColor kOutline(48, 48, 48);

QPixmap EmptyPicture() {
  QPixmap picture(kFlagPictureSize, kFlagPictureSize);
  picture.fill(Qt::transparent);
  return picture;
}

void DrawOutline(QPainter& painter, const QRect& flag) {
  painter.setPen(kOutline);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(flag.adjusted(0, 0, -1, -1));
}

}  // namespace

QPixmap DrawJapanFlag() {
  QPixmap picture = EmptyPicture();
  QPainter painter(&picture);
  // 2:3, with the disc three fifths of the height across, in the centre.
  const QRect flag(0, 5, 32, 22);
  painter.fillRect(flag, Qt::white);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(188, 0, 45));
  const double diameter = flag.height() * 3.0 / 5.0;
  painter.drawEllipse(QPointF(flag.center().x() + 0.5, flag.center().y() + 0.5), diameter / 2,
                      diameter / 2);
  painter.setRenderHint(QPainter::Antialiasing, false);
  DrawOutline(painter, flag);
  return picture;
}

QPixmap DrawUnitedStatesFlag() {
  QPixmap picture = EmptyPicture();
  QPainter painter(&picture);
  // Thirteen stripes of two pixels, red at top and bottom.
  constexpr int kStripe = 2;
  const QRect flag(0, 3, 32, 13 * kStripe);
  for (int i = 0; i < 13; ++i) {
    const QColor colour = i % 2 == 0 ? QColor(178, 34, 52) : QColor(Qt::white);
    painter.fillRect(flag.left(), flag.top() + i * kStripe, flag.width(), kStripe, colour);
  }
  // The blue canton over the top seven stripes, with rows of white stars.
  const QRect canton(flag.left(), flag.top(), 14, 7 * kStripe);
  painter.fillRect(canton, QColor(60, 59, 110));
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      const int x = canton.left() + 2 + column * 3 + (row % 2);
      const int y = canton.top() + 2 + row * 3;
      if (x < canton.right()) painter.fillRect(x, y, 1, 1, Qt::white);
    }
  }
  DrawOutline(painter, flag);
  return picture;
}

}  // namespace tovrex
