#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/options.h"

int main(int argc, char** argv) {
  using namespace tovrex::cli;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  std::string error;
  const auto options = ParseOptions(args, &error);
  if (!options) {
    std::fprintf(stderr, "tovrex-cli: %s\n%s", error.c_str(), UsageText().c_str());
    return kExitUsage;
  }
  if (options->command == "probe") return RunProbe(*options);
  if (options->command == "list") return RunList(*options);
  if (options->command == "ports") return RunPorts(*options);
  return RunCopy(*options);
}
