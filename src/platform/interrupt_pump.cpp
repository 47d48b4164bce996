#include "platform/interrupt_pump.h"

#include <QtCore/QCoreApplication>
#include <chrono>
#include <csignal>
#include <iterator>

namespace tovrex {
namespace {

volatile std::sig_atomic_t interrupted = 0;
// Set by the first signal caught since the pump was made; the next one ends
// the program.
volatile std::sig_atomic_t caught = 0;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[3];

extern "C" void OnInterrupt(int signalNumber) {
  if (caught != 0) {
    // What the signal would have done without us: the program ends now.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
    return;
  }
  caught = 1;
  interrupted = 1;
}

}  // namespace

InterruptPump::InterruptPump() {
  interrupted = 0;
  caught = 0;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // One signal at a time: a second one waits until the first has been noted.
  for (int s : kSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = 0;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &action, &previousActions[i]);
  }
}

InterruptPump::~InterruptPump() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &previousActions[i], nullptr);
  }
  interrupted = 0;
  caught = 0;
}

bool InterruptPump::TakeInterrupt() {
  if (interrupted == 0) return false;
  interrupted = 0;
  return true;
}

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
