#pragma once
// Time as the program needs it: a monotonic clock for reply deadlines, and the
// local date and time for file names and index separators.

namespace tovrex {

struct LocalDateTime {
  int year = 2000;  // four digits
  int month = 1;    // 1 to 12
  int day = 1;      // 1 to 31
  int hour = 0;     // 0 to 23
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds on a clock that never goes back, with a fractional part.
  virtual double MonotonicSeconds() = 0;
  // The local date and time, all six values from the same moment.
  virtual LocalDateTime Now() = 0;
};

class SystemClock final : public Clock {
 public:
  double MonotonicSeconds() override;
  LocalDateTime Now() override;
};

}  // namespace tovrex
