#pragma once
// The commands of tovrex-cli. Each returns the process exit status.

#include "cli/options.h"

namespace tovrex::cli {

int RunProbe(const Options& options);
int RunList(const Options& options);
int RunCopy(const Options& options);
int RunPorts(const Options& options);

}  // namespace tovrex::cli
