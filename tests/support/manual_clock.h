#pragma once
// A clock that moves only when told, for tests of waits and time-outs.

#include "platform/clock.h"

namespace tovrex::testing {

class ManualClock final : public Clock {
 public:
  explicit ManualClock(double startSeconds = 1000.0) : now_(startSeconds) {}

  double MonotonicSeconds() override { return now_; }
  LocalDateTime Now() override { return dateTime_; }

  void Advance(double seconds) { now_ += seconds; }
  void AdvanceTo(double seconds) {
    if (seconds > now_) now_ = seconds;
  }
  void SetDateTime(const LocalDateTime& t) { dateTime_ = t; }

 private:
  double now_;
  LocalDateTime dateTime_;
};

}  // namespace tovrex::testing
