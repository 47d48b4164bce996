#pragma once
// Qt hands accessibility events on only while a reader is there. A test that
// wants to see them switches Qt's side on, as a reader connecting does; this
// needs Qt's private headers (qt6-base-private-dev).

namespace tovrex::testing {

// True when the events now reach QAccessible's update handler.
bool SwitchOnAccessibility();
void SwitchOffAccessibility();

}  // namespace tovrex::testing
