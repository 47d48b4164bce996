#pragma once
// Command line of tovrex-cli:
//   tovrex-cli probe|list|copy [--device PATH | --port N] [--speed 9600|19200|38400]
//                             [--lang en|ja] [--out DIR] [--format jpeg|camera]
//                             [--all | --select LIST] [--html]
//   tovrex-cli probe ... [--speed auto] [--verbose]
//   tovrex-cli ports [--lang en|ja]

#include <optional>
#include <string>
#include <vector>

namespace tovrex::cli {

inline constexpr int kExitUsage = 64;
inline constexpr int kExitPortUnavailable = 69;
inline constexpr int kExitOutputFolder = 74;

struct Options {
  std::string command;                // "probe", "list", "copy" or "ports"
  std::optional<std::string> device;  // --device PATH
  int portNumber = 1;                 // --port N (1 to 5)
  int speedIndex = 2;                 // --speed: 0, 1 or 2
  bool speedAuto = false;             // --speed auto (speedIndex: the first tried)
  bool verbose = false;               // probe --verbose
  int uiLanguage = 1;                 // --lang: 0 Japanese, 1 English
  std::string outputFolder = ".";     // --out DIR
  bool jpegOutput = true;             // --format jpeg|camera
  bool all = false;                   // --all
  std::optional<std::string> select;  // --select LIST
  bool html = false;                  // --html
};

// Parses argv; on a usage error returns nullopt and sets `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error);

// Cell numbers of a list such as "1,3-5" (1 to 110, each once, ascending);
// nullopt when the list is malformed.
std::optional<std::vector<int>> ParseCellList(const std::string& list);

std::string UsageText();

}  // namespace tovrex::cli
