#pragma once
// The event pump of a Qt program: runs the pending events, at most once every
// kEventInterval. A wait on the line passes here after every wake-up, several
// times within a millisecond at the end of a reply; one run of Qt's events
// costs more than the rest of such a pass, and a window that gets its events a
// hundred times a second is as responsive as one that gets them more often.

#include <chrono>

#include "platform/clock.h"
#include "platform/event_pump.h"

namespace tovrex {

class QtEventPump final : public EventPump {
 public:
  // The interval is measured on `clock` (the system's steady clock when
  // none is given); it must outlive the pump.
  explicit QtEventPump(Clock* clock = nullptr) : clock_(clock) {}

  // Does nothing while no application object exists.
  void ProcessEvents() override;

  static constexpr std::chrono::milliseconds kEventInterval{10};

 private:
  Clock* clock_;
  MonotonicTime lastEvents_{};
};

// Creates the application object of a program that has none yet (the command
// line front end, tests), so that Qt's serial port finds an event dispatcher.
// It lives until the program ends.
void EnsureCoreApplication();

}  // namespace tovrex
