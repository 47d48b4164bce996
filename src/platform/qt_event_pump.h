#pragma once
// The event pump of a Qt program: runs the pending events once.

#include "platform/event_pump.h"

namespace tovrex {

class QtEventPump final : public EventPump {
 public:
  // Does nothing while no application object exists.
  void ProcessEvents() override;
};

// Creates the application object of a program that has none yet (the command
// line front end, tests), so that Qt's serial port finds an event dispatcher.
// It lives until the program ends.
void EnsureCoreApplication();

}  // namespace tovrex
