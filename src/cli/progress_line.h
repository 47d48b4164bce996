#pragma once
// The progress line of a copy on a terminal: the picture's bar, bytes and
// time left, then the whole run's share, bytes and time left:
//   [#############-----------------]  43%  2048/4712 bytes  ETA 3 s | 2 of 5  30%  9216/30000 bytes
//   ETA 21 s

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/texts.h"

namespace tovrex::cli {

inline constexpr std::size_t kProgressBarWidth = 30;

struct Progress {
  std::int64_t received = 0;  // of the picture
  std::int64_t expected = 0;
  double pictureSeconds = 0;  // since the picture's attempt began
  int picture = 1;            // the picture's place in the run, from 1
  int pictures = 1;           // pictures of the run
  std::int64_t runDone = 0;   // bytes of the run so far, the picture's included
  std::int64_t runTotal = 0;
  double runSeconds = 0;  // since the run began
};

// Times left are estimated from the rate so far (left out until there is a
// rate to go by).
std::string ProgressLine(const Progress& progress, Language language);

}  // namespace tovrex::cli
