#pragma once
// Return and Enter press the push button that has the focus, as Space does,
// in a window that is not a dialog (Qt leaves them to a dialog's default
// button).

class QWidget;

namespace tovrex {

// For every push button of `window` there is now.
void PressButtonsOnReturn(QWidget* window);

}  // namespace tovrex
