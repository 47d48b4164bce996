// tovrex-cli: the command-line program. Parses the command line and runs the
// command; an exception that reaches this far is an internal failure (70),
// never a crash.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/options.h"

int main(int argc, char** argv) {
  using namespace tovrex::cli;
  using tovrex::kExitInternal;
  using tovrex::kExitUsage;
  try {
    // Parsing stands inside the try as well, so an exception from it ends in the same exit status
    // as one from a command.
    const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.action) {
      case CommandLineAction::ShowHelp:
      case CommandLineAction::ShowVersion:
        std::fputs(line.text.c_str(), stdout);
        // Help that could not be written out, for instance to a full disk, counts as a failure.
        return std::fflush(stdout) == 0 ? 0 : kExitInternal;
      case CommandLineAction::UsageError:
        std::fputs(line.text.c_str(), stderr);
        return kExitUsage;
      case CommandLineAction::Run:
        break;
    }
    const Options& options = line.options;
    if (options.command == "probe") return RunProbe(options);
    if (options.command == "list") return RunList(options);
    if (options.command == "ports") return RunPorts(options);
    if (options.command == "gallery") return RunGallery(options);
    if (options.command == "verify") return RunVerify(options);
    // copy has no test of its own: whatever name is left runs as a copy. A command added to
    // CommandTable needs its own line above this one.
    return RunCopy(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tovrex-cli: internal failure: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "tovrex-cli: internal failure\n");
  }
  std::fflush(stdout);
  return tovrex::kExitInternal;
}
