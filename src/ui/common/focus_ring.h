#pragma once
// The keyboard focus drawn so that it shows on every background of the
// program's windows (teal, dark red, yellow, white, cyan, grey): a yellow
// ring between two black lines, around the control that has the focus,
// above its neighbours. It follows the focus inside one window.

class QWidget;

namespace tovrex {

// Draws the focus of `window` from now on; the ring is a child of the
// window and goes with it.
void InstallFocusRing(QWidget* window);

// The widget the ring of `window` is drawn around now (tests).
QWidget* FocusRingTarget(const QWidget* window);

}  // namespace tovrex
