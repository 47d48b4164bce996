/*
 * Builds the progress text from the counts in Progress and leaves printing to the caller. The
 * picture and the whole run go through the same Percent and TimeLeft, each with its own bytes and
 * seconds.
 */
#include "cli/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tovrex::cli {
namespace {

// Rounds down, so 100 appears only once all bytes are there: 2048 of 4712 gives 43. An unknown
// total gives 0 instead of a division by zero.
long long Percent(std::int64_t done, std::int64_t total) {
  if (total <= 0) return 0;
  return static_cast<long long>(
      std::floor(static_cast<double>(done) / static_cast<double>(total) * 100));
}

std::string TimeLeft(std::int64_t done, std::int64_t total, double seconds, Language language) {
  if (done <= 0 || seconds <= 0 || total <= done) return {};
  // Bytes left over bytes per second: 2048 of 4712 after 2 s leaves 2664 at 1024 a second, 2.6 s,
  // shown as 3.
  const double left = static_cast<double>(total - done) / (static_cast<double>(done) / seconds);
  char text[64];
  std::snprintf(text, sizeof text, "  %s %.0f %s", Text(TextId::CliTimeLeft, language).c_str(),
                std::ceil(left), Text(TextId::CliSeconds, language).c_str());
  return text;
}

}  // namespace

std::string ProgressLine(const Progress& p, Language language) {
  const double fraction =
      p.expected > 0
          ? std::clamp(static_cast<double>(p.received) / static_cast<double>(p.expected), 0.0, 1.0)
          : 0.0;
  // The clamp keeps this within the bar's width; a larger value would make the unsigned
  // subtraction below wrap around.
  const auto filled = static_cast<std::size_t>(fraction * kProgressBarWidth);
  std::string line =
      "[" + std::string(filled, '#') + std::string(kProgressBarWidth - filled, '-') + "] ";
  const std::string bytes = Text(TextId::CliBytes, language);
  char number[128];
  std::snprintf(number, sizeof number, "%3lld%%  %lld/%lld ", Percent(p.received, p.expected),
                static_cast<long long>(p.received), static_cast<long long>(p.expected));
  line += number + bytes + TimeLeft(p.received, p.expected, p.pictureSeconds, language);
  std::snprintf(number, sizeof number, " | %d/%d  %lld%%  %lld/%lld ", p.picture, p.pictures,
                Percent(p.runDone, p.runTotal), static_cast<long long>(p.runDone),
                static_cast<long long>(p.runTotal));
  line += number + bytes + TimeLeft(p.runDone, p.runTotal, p.runSeconds, language);
  return line;
}

}  // namespace tovrex::cli
