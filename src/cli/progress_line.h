#pragma once
// The progress line of one picture on a terminal:
//   [#############-----------------]  43%  2048/4712 bytes  ETA 3 s

#include <cstdint>
#include <string>

#include "common/texts.h"

namespace tovrex::cli {

inline constexpr int kProgressBarWidth = 30;

// `seconds` since the picture's first block; the time left is estimated from
// the rate so far (left out until there is a rate to go by).
std::string ProgressLine(std::int64_t received, std::int64_t expected, double seconds,
                         Language language);

}  // namespace tovrex::cli
