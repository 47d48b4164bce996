#include "ui/common/byte_figure.h"

#include <cstdio>

namespace tovrex {
namespace {

constexpr int kSteps = 4;
const char* const kUnits[kSteps] = {"KB", "MB", "GB", "TB"};

// The first form, from the digits on, that fits once put on its label.
ByteFigure FirstThatFits(std::int64_t bytes, const std::function<bool(const ByteFigure&)>& fits) {
  ByteFigure figure;
  for (int step = 0; step <= kSteps; ++step) {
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
  if (step > kSteps) step = kSteps;
  double scaled = static_cast<double>(bytes);
  for (int i = 0; i < step; ++i) scaled /= 1024.0;
  char text[64];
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
    return FirstThatFits(bytes, [&](const ByteFigure& f) { return fits(f.WithUnit()); }).WithUnit();
  };
  captions.free = freeBytes ? withUnit(*freeBytes, fitsFree) : freeWord;
  captions.total = withUnit(totalBytes, fitsTotal);
  return captions;
}

}  // namespace tovrex
