/*
 * Takes deadlines from the steady clock and the calendar date from the system clock.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace tovrex {

MonotonicTime SystemClock::MonotonicNow() { return std::chrono::steady_clock::now(); }

LocalDateTime SystemClock::Now() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  LocalDateTime t;
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  // A leap second arrives as 60 and is given as 59.
  t.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
  return t;
}

}  // namespace tovrex
