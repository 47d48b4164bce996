#pragma once
// A sleep block asked for on a thread of its own. Asking the system (a call
// over the bus, which may wait for a policy check) can take milliseconds, and
// a run asks at its start, in the middle of its exchanges with the camera:
// the camera would wait for that answer. Here the block comes back at once;
// the system's block is held from the moment the system gives it until the
// returned block goes. Letting it go first waits for the answer, so that no
// block is left behind.

#include <memory>

#include "platform/sleep_inhibitor.h"

namespace tovrex {

// Asks `inhibitor` on a thread of its own for every block; where no thread
// can be started, it is asked at once.
std::unique_ptr<SleepInhibitor> InBackground(std::unique_ptr<SleepInhibitor> inhibitor);

}  // namespace tovrex
