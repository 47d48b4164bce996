#include "pictures/shot_time.h"

#include "platform/file_times.h"

namespace tovrex {
namespace {

constexpr std::string_view kStampForm = "00/00/00(00:00:00)";

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The two digits at `at`, or -1.
int TwoDigits(std::string_view text, std::size_t at) {
  const char tens = text[at];
  const char ones = text[at + 1];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return -1;
  return (tens - '0') * 10 + (ones - '0');
}

}  // namespace

std::optional<LocalDateTime> ShotTime(std::string_view infoText) {
  if (infoText.size() < kStampForm.size()) return std::nullopt;
  int value[6];
  for (std::size_t i = 0; i < 6; ++i) {
    const std::size_t at = i * 3;
    value[i] = TwoDigits(infoText, at);
    if (value[i] < 0 || infoText[at + 2] != kStampForm[at + 2]) return std::nullopt;
  }
  LocalDateTime t;
  t.year = value[0] >= 70 ? 1900 + value[0] : 2000 + value[0];
  t.month = value[1];
  t.day = value[2];
  t.hour = value[3];
  t.minute = value[4];
  t.second = value[5];
  if (t.month < 1 || t.month > 12) return std::nullopt;
  if (t.day < 1 || t.day > DaysInMonth(t.year, t.month)) return std::nullopt;
  if (t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
  return t;
}

std::optional<std::int64_t> ShotSeconds(std::string_view infoText) {
  const std::optional<LocalDateTime> shot = ShotTime(infoText);
  if (!shot) return std::nullopt;
  return LocalSeconds(*shot);
}

FileResult DateByShotTime(const std::string& path, std::string_view infoText) {
  const std::optional<LocalDateTime> shot = ShotTime(infoText);
  if (!shot) return {};
  return SetFileTimes(path, *shot);
}

}  // namespace tovrex
