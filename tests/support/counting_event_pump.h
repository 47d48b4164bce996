#pragma once
// An event pump that counts its calls and may run a step of the test on each,
// the way a pressed button runs in the middle of an exchange.

#include <functional>
#include <utility>

#include "platform/event_pump.h"

namespace tovrex::testing {

class CountingEventPump final : public EventPump {
 public:
  void ProcessEvents() override {
    ++calls_;
    if (onPump_) onPump_(calls_);
  }
  // Receives the number of the call, counted from 1.
  void OnPump(std::function<void(int)> step) { onPump_ = std::move(step); }
  int Calls() const { return calls_; }

 private:
  int calls_ = 0;
  std::function<void(int)> onPump_;
};

}  // namespace tovrex::testing
