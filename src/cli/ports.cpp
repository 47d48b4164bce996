// tovrex-cli ports: a placeholder until the port listing is part of this build.
#include <cstdio>

#include "cli/commands.h"

namespace tovrex::cli {

int RunPorts(const Options&) {
  std::fputs("tovrex-cli: ports is not available in this build\n", stderr);
  return kExitInternal;
}

}  // namespace tovrex::cli
