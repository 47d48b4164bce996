#pragma once
// A clock that moves only when told, for tests of waits and time-outs.

#include <chrono>

#include "platform/clock.h"

namespace tovrex::testing {

// Seconds written as a number, for the arithmetic of tests.
inline Duration SecondsOf(double seconds) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}
inline double InSeconds(Duration d) { return std::chrono::duration<double>(d).count(); }

class ManualClock final : public Clock {
 public:
  explicit ManualClock(Duration start = std::chrono::seconds(1000))
      : now_(MonotonicTime{} + start) {}

  MonotonicTime MonotonicNow() override { return now_; }
  LocalDateTime Now() override { return dateTime_; }

  void Advance(Duration d) { now_ += d; }
  void AdvanceTo(MonotonicTime t) {
    if (t > now_) now_ = t;
  }
  void SetDateTime(const LocalDateTime& t) { dateTime_ = t; }

 private:
  MonotonicTime now_;
  LocalDateTime dateTime_;
};

}  // namespace tovrex::testing
