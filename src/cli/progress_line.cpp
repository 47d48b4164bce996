#include "cli/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tovrex::cli {

std::string ProgressLine(std::int64_t received, std::int64_t expected, double seconds,
                         Language language) {
  const double fraction =
      expected > 0 ? std::clamp(static_cast<double>(received) / expected, 0.0, 1.0) : 0.0;
  const int filled = static_cast<int>(fraction * kProgressBarWidth);
  std::string line =
      "[" + std::string(filled, '#') + std::string(kProgressBarWidth - filled, '-') + "] ";
  char number[64];
  const long long percent =
      expected > 0
          ? static_cast<long long>(std::floor(static_cast<double>(received) / expected * 100))
          : 0;
  std::snprintf(number, sizeof number, "%3lld%%  %lld/%lld ", percent,
                static_cast<long long>(received), static_cast<long long>(expected));
  line += number;
  line += Text(TextId::CliBytes, language);
  if (received > 0 && seconds > 0 && expected > received) {
    const double left = (expected - received) / (received / seconds);
    std::snprintf(number, sizeof number, "  %s %.0f %s",
                  Text(TextId::CliTimeLeft, language).c_str(), std::ceil(left),
                  Text(TextId::CliSeconds, language).c_str());
    line += number;
  }
  return line;
}

}  // namespace tovrex::cli
