#pragma once
// Time as the program needs it: a monotonic clock for reply deadlines, and the
// local date and time for file names and index separators.

#include <chrono>

namespace tovrex {

// Spans of time and moments on the monotonic clock. Waits and deadlines are
// these, in whatever unit they are written (seconds, milliseconds); the
// conversions are the standard library's.
using Duration = std::chrono::steady_clock::duration;
using MonotonicTime = std::chrono::steady_clock::time_point;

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
  // A clock that never goes back.
  virtual MonotonicTime MonotonicNow() = 0;
  // The local date and time, all six values from the same moment.
  virtual LocalDateTime Now() = 0;
};

class SystemClock final : public Clock {
 public:
  MonotonicTime MonotonicNow() override;
  LocalDateTime Now() override;
};

}  // namespace tovrex
