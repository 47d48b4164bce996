// Placeholder until the camera link lands; replaced by the real command.
#include <cstdio>

#include "cli/commands.h"

namespace tovrex::cli {
int RunList(const Options&) {
  std::fputs("list: not built yet\n", stderr);
  return 70;
}
}  // namespace tovrex::cli
