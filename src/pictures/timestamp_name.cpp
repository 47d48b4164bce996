/*
 * Packs a date and time into seven characters by putting each part through a one-character code,
 * the minute alone taking two digits.
 */
#include "pictures/timestamp_name.h"

#include <charconv>
#include <string>

namespace tovrex {
namespace {

// Month 12 goes in as "12" and comes out as 55 + 12 = 67, "C"; a negative number gives "_".
char CharOf(int value) { return static_cast<char>(DigitToChar(std::to_string(value))); }

}  // namespace

int DigitToChar(std::string_view text) {
  constexpr int kOther = '_';
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number: "7x" stops before its end and gives "_".
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return kOther;
  if (value >= 0 && value <= 9) return 48 + value;
  if (value >= 10 && value <= 35) return 55 + value;
  return kOther;
}

int HalvedSeconds(int seconds) {
  const int half = seconds / 2;
  if (seconds % 2 == 0) return half;
  return half % 2 == 0 ? half : half + 1;  // x.5 goes to the even neighbour
}

std::string MakeTimeStampName(const LocalDateTime& now) {
  std::string name;
  // Adding 10 before the second remainder keeps the digit in 0 to 9 even for a negative year.
  name.push_back(static_cast<char>('0' + ((now.year % 10) + 10) % 10));
  name.push_back(CharOf(now.month));
  name.push_back(CharOf(now.day));
  name.push_back(CharOf(now.hour));
  const int minute = now.minute >= 0 && now.minute <= 99 ? now.minute : 0;
  name.push_back(static_cast<char>('0' + minute / 10));
  name.push_back(static_cast<char>('0' + minute % 10));
  name.push_back(CharOf(HalvedSeconds(now.second)));
  return name;
}

std::string MakeTimeStampName(Clock& clock) { return MakeTimeStampName(clock.Now()); }

}  // namespace tovrex
