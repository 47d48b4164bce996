#pragma once
// The texts of tovrex-cli --help, COMMAND --help, --version and the hint
// printed after a usage error.

#include <string>

#include "cli/option_table.h"

namespace tovrex::cli {

// "tovrex-cli 0.80".
std::string VersionText();

// The program's help: its commands, --help, --version and the exit statuses.
std::string ProgramHelp();

// The help of one command: its usage line and its options.
std::string CommandHelp(const CommandSpec& command);

// The usage line of `command` (of the program when null) and where the help is.
std::string UsageHint(const CommandSpec* command);

}  // namespace tovrex::cli
