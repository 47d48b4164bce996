/*
 * Adds clicks and a painted corner mark to QLabel. The mouse handlers pair press and release
 * through pressed_, and the key handler emits the same clicked signal, so a listener serves both.
 */
#include "ui/common/clickable_label.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>

namespace tovrex {

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
  // Pressing another button before the release cancels a click already begun.
  pressed_ = event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A click is a press and a release of the left button over the label.
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  // Emitted last, with pressed_ already reset, since a slot may run an event loop of its own.
  if (click) emit clicked();
}

void ClickableLabel::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool press = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
  // The keypad's Enter carries KeypadModifier, so that one is disregarded; other modifiers leave
  // the key to QLabel.
  if (!press || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
    QLabel::keyPressEvent(event);
    return;
  }
  event->accept();
  // A key held down clicks once; its repeats are swallowed.
  if (!event->isAutoRepeat()) emit clicked();
}

void ClickableLabel::SetMarked(bool marked) {
  if (marked_ == marked) return;
  marked_ = marked;
  update();
}

void ClickableLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!marked_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int side = std::max(6, height() / 2);
  const QRect r = rect();
  const QPolygon corner({r.topRight() + QPoint(1, 0), r.topRight() - QPoint(side, 0),
                         r.topRight() + QPoint(1, side + 1)});
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 96, 0));
  painter.drawPolygon(corner);
}

}  // namespace tovrex
