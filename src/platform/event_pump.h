#pragma once
// Lets the user interface process its pending events during a long operation.

namespace tovrex {

class EventPump {
 public:
  virtual ~EventPump() = default;
  virtual void ProcessEvents() = 0;
};

// A pump that does nothing, for code that runs without a user interface.
class NoEventPump final : public EventPump {
 public:
  void ProcessEvents() override {}
};

}  // namespace tovrex
