#pragma once
// The event pump of the command-line front end. Ctrl-C (SIGINT), SIGTERM and
// SIGHUP are caught while the pump exists (platform/stop_signals.h): the next
// ProcessEvents() reports the first of them once to the handler, which asks
// the running operation to stop at its next command. A second signal of the
// three ends the program at once, as it normally would.

#include <chrono>
#include <functional>
#include <utility>

#include "platform/event_pump.h"
#include "platform/stop_signals.h"

namespace tovrex {

class InterruptPump final : public EventPump {
 public:
  InterruptPump();
  InterruptPump(const InterruptPump&) = delete;
  InterruptPump& operator=(const InterruptPump&) = delete;

  // Called from ProcessEvents() for each interrupt caught.
  void SetInterruptHandler(std::function<void()> handler) { handler_ = std::move(handler); }

  // Reports a caught interrupt; runs pending Qt events when an application
  // object exists, at most every kEventInterval.
  void ProcessEvents() override;

  static constexpr std::chrono::milliseconds kEventInterval{100};

  // An interrupt caught and not yet reported; reading it reports it.
  bool TakeInterrupt() { return signals_.Take() != 0; }

 private:
  StopSignals signals_;
  std::function<void()> handler_;
  std::chrono::steady_clock::time_point lastEvents_{};
};

}  // namespace tovrex
