#pragma once
// A count of bytes on a label of fixed width, with the unit word beside it or
// in the heading above it. The figure is in decimal digits of bytes when they
// fit, otherwise shortened to KB, MB, GB or TB (of 1024) with at most four
// digits before the point ("97.7 TB"); a shortened figure carries its own
// unit, so no "byte" ever stands beside a figure of another unit.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/texts.h"

namespace tovrex {

struct ByteFigure {
  std::string number;  // "1099511627776", "1.0"
  std::string unit;    // "byte", or "KB", "MB", "GB", "TB" for a shortened figure
  bool shortened = false;
  // The number and its unit on one label: "1.0 TB".
  std::string WithUnit() const { return number + " " + unit; }
};

// Whether a text fits its label as the label is laid out now.
using FitsLabel = std::function<bool(const std::string& text)>;

// `bytes` shortened `step` times (0: the digits themselves).
ByteFigure ByteFigureAt(std::int64_t bytes, int step);

// The digits when they fit, otherwise the shortened figure that fits (the
// unit stands on a label of its own); TB when none does.
ByteFigure FitByteNumber(std::int64_t bytes, const FitsLabel& fits);

// The captions of the transfer window's space frame: its heading and the two
// figures in it. While both figures fit in bytes the heading carries the unit
// ("Disk Space(byte)") and the figures are digits alone; once one of them
// must be shortened, the heading drops its unit ("Disk Space") and each
// figure carries its own ("97.7 TB", "52410 byte"). A free space shown as a
// word ("unknown") stays that word.
struct SpaceFrameCaptions {
  std::string frame;
  std::string free;
  std::string total;
};
SpaceFrameCaptions SpaceFrameCaptionsOf(const std::optional<std::int64_t>& freeBytes,
                                        const std::string& freeWord, std::int64_t totalBytes,
                                        const FitsLabel& fitsFree, const FitsLabel& fitsTotal,
                                        Language language);

}  // namespace tovrex
