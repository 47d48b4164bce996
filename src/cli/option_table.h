#pragma once
// The commands of tovrex-cli and their options: the parser accepts an option
// only with a command it belongs to, and the help lists them from here.

#include <string_view>
#include <vector>

namespace tovrex::cli {

// Commands an option belongs to, as bits.
enum CommandBits : unsigned {
  kProbe = 1u << 0,
  kList = 1u << 1,
  kCopy = 1u << 2,
  kPorts = 1u << 3,
  kGallery = 1u << 4,
  kVerify = 1u << 5,
  kCameraCommands = kProbe | kList | kCopy,
  kEveryCommand = kCameraCommands | kPorts | kGallery | kVerify,
};

struct CommandSpec {
  std::string_view name;
  unsigned bit;
  std::string_view arguments;  // what the usage line shows after "tovrex-cli NAME"
  std::string_view summary;    // one line
};

struct OptionSpec {
  std::string_view name;       // the long name, without "--"
  char shortName;              // 0: none
  std::string_view valueName;  // empty: a switch without a value
  std::string_view help;       // one line
  unsigned commands;           // CommandBits
};

const std::vector<CommandSpec>& CommandTable();
// The options of the commands, in the order the help lists them; --help and
// --version are the parser's own and not listed here.
const std::vector<OptionSpec>& OptionTable();
// nullptr for a name that is no command.
const CommandSpec* FindCommand(std::string_view name);

}  // namespace tovrex::cli
