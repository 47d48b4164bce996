/*
 * Colours widgets through their palettes: each setter copies the widget's palette, changes one
 * role and writes it back, which leaves the other roles alone.
 */
#include "ui/common/colours.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace tovrex {

void SetBackground(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  // Without this a plain child widget does not paint its Window colour.
  widget->setAutoFillBackground(true);
}

void SetTransparent(QWidget* widget) { widget->setAutoFillBackground(false); }

void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  widget->setPalette(palette);
}

QColor SystemWindowBackground() { return QApplication::palette().color(QPalette::Base); }

}  // namespace tovrex
