// Placeholder until the camera link lands; replaced by the real command.
#include <cstdio>

#include "cli/commands.h"

namespace tovrex::cli {
int RunProbe(const Options&) {
  std::fputs("probe: not built yet\n", stderr);
  return 70;
}
}  // namespace tovrex::cli
