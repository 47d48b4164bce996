#include "platform/interrupt_pump.h"

#include <QtCore/QCoreApplication>
#include <csignal>

namespace tovrex {
namespace {

volatile std::sig_atomic_t interrupted = 0;

#ifndef _WIN32
struct sigaction previousAction;
#else
void (*previousHandler)(int) = SIG_DFL;
#endif

extern "C" void OnInterrupt(int) {
  interrupted = 1;
#ifdef _WIN32
  // The handler goes back to the default after one delivery only when asked.
  std::signal(SIGINT, SIG_DFL);
#endif
}

}  // namespace

InterruptPump::InterruptPump() {
  interrupted = 0;
#ifndef _WIN32
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // The first Ctrl-C is ours; the next one gets the default behaviour back.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, &previousAction);
#else
  previousHandler = std::signal(SIGINT, OnInterrupt);
#endif
}

InterruptPump::~InterruptPump() {
#ifndef _WIN32
  sigaction(SIGINT, &previousAction, nullptr);
#else
  std::signal(SIGINT, previousHandler);
#endif
  interrupted = 0;
}

bool InterruptPump::TakeInterrupt() {
  if (interrupted == 0) return false;
  interrupted = 0;
  return true;
}

void InterruptPump::ProcessEvents() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
  if (TakeInterrupt() && handler_) handler_();
}

}  // namespace tovrex
