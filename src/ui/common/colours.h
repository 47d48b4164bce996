#pragma once
// Background and text colours of controls.

#include <QColor>

class QWidget;

namespace tovrex {

// Fills the control's background with `colour`.
void SetBackground(QWidget* widget, const QColor& colour);
// Lets the parent show through the control.
void SetTransparent(QWidget* widget);
void SetTextColour(QWidget* widget, const QColor& colour);
// The system's colour of window contents (the background of lists and text).
QColor SystemWindowBackground();

}  // namespace tovrex
