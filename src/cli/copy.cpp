// Placeholder until the camera link lands; replaced by the real command.
#include <cstdio>

#include "cli/commands.h"

namespace tovrex::cli {
int RunCopy(const Options&) {
  std::fputs("copy: not built yet\n", stderr);
  return 70;
}
}  // namespace tovrex::cli
