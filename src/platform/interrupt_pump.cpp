#include "platform/interrupt_pump.h"

#include <QtCore/QCoreApplication>
#include <csignal>

namespace tovrex {

// The waits on the serial line return at the signal, so that the interrupt
// is noticed at once.
InterruptPump::InterruptPump()
    : signals_(StopSignalsSetup{{SIGINT, SIGTERM, SIGHUP}, true, false}) {}

void InterruptPump::ProcessEvents() {
  // Nothing on the command line waits for Qt's events: the serial port is
  // used through its waiting calls. They are still run now and then, for
  // whatever Qt itself has posted, but not on every pass of a wait.
  const auto now = std::chrono::steady_clock::now();
  if (QCoreApplication::instance() != nullptr && now - lastEvents_ >= kEventInterval) {
    lastEvents_ = now;
    QCoreApplication::processEvents();
  }
  if (TakeInterrupt() && handler_) handler_();
}

}  // namespace tovrex
