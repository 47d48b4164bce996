/*
 * Turns byte counts into label texts by trying the exact digits first and then larger units until
 * the caller's test accepts one. FirstThatFits runs that search both for FitByteNumber, which
 * measures the number alone, and for SpaceFrameCaptionsOf, which measures number and unit
 * together. The last figure tried is returned even if it was refused, so a result can still be too
 * wide.
 */
#include "ui/common/byte_figure.h"

#include <cstdio>

namespace tovrex {
namespace {

constexpr int kSteps = 4;
const char* const kUnits[kSteps] = {"KB", "MB", "GB", "TB"};

// The unit that leaves at most four digits before the point ("97.7 TB").
int ReadableStep(std::int64_t bytes) {
  double scaled = static_cast<double>(bytes < 0 ? -bytes : bytes);
  int step = 0;
  // At least one division is made, because the plain digits have already been refused. 5000000
  // becomes 4882.8, then 4.8, and gives step 2 (MB).
  while (step < kSteps && (step == 0 || scaled >= 1024.0)) {
    scaled /= 1024.0;
    ++step;
  }
  return step;
}

// The digits when they fit once put on the label; otherwise a figure that
// reads at a glance, in a larger unit where even that does not fit.
ByteFigure FirstThatFits(std::int64_t bytes, const std::function<bool(const ByteFigure&)>& fits) {
  ByteFigure figure = ByteFigureAt(bytes, 0);
  if (fits(figure)) return figure;
  for (int step = ReadableStep(bytes); step <= kSteps; ++step) {
    figure = ByteFigureAt(bytes, step);
    if (fits(figure)) break;
  }
  return figure;
}

}  // namespace

ByteFigure ByteFigureAt(std::int64_t bytes, int step) {
  ByteFigure figure;
  if (step <= 0) {
    figure.number = std::to_string(bytes);
    figure.unit = Text(TextId::ByteUnit, Language::English);
    return figure;
  }
  // Keeps the index into kUnits in range.
  if (step > kSteps) step = kSteps;
  double scaled = static_cast<double>(bytes);
  for (int i = 0; i < step; ++i) scaled /= 1024.0;
  char text[64];
  // One decimal below 100, none from there on: 1536 at step 1 reads "1.5", 204800 reads "200".
  std::snprintf(text, sizeof text, scaled < 100 && scaled > -100 ? "%.1f" : "%.0f", scaled);
  figure.number = text;
  figure.unit = kUnits[step - 1];
  figure.shortened = true;
  return figure;
}

ByteFigure FitByteNumber(std::int64_t bytes, const FitsLabel& fits) {
  return FirstThatFits(bytes, [&](const ByteFigure& f) { return fits(f.number); });
}

SpaceFrameCaptions SpaceFrameCaptionsOf(const std::optional<std::int64_t>& freeBytes,
                                        const std::string& freeWord, std::int64_t totalBytes,
                                        const FitsLabel& fitsFree, const FitsLabel& fitsTotal,
                                        Language language) {
  SpaceFrameCaptions captions;
  // The word is measured like digits, so one that is too wide also makes the total carry its own
  // unit.
  const std::string freeDigits = freeBytes ? std::to_string(*freeBytes) : freeWord;
  const std::string totalDigits = std::to_string(totalBytes);
  if (fitsFree(freeDigits) && fitsTotal(totalDigits)) {
    captions.frame = Text(TextId::TransferFraSpace, language);
    captions.free = freeDigits;
    captions.total = totalDigits;
    return captions;
  }
  captions.frame = Text(TextId::TransferFraSpaceNoUnit, language);
  const auto withUnit = [](std::int64_t bytes, const FitsLabel& fits) {
    // The search starts again from the digits, now with the unit measured too, so a number that
    // fitted alone may be shortened here.
    return FirstThatFits(bytes, [&](const ByteFigure& f) { return fits(f.WithUnit()); }).WithUnit();
  };
  captions.free = freeBytes ? withUnit(*freeBytes, fitsFree) : freeWord;
  captions.total = withUnit(totalBytes, fitsTotal);
  return captions;
}

}  // namespace tovrex
