#pragma once
// The command line of tovrex-cli: a command (probe, list, copy, ports, gallery) and its
// options, in the usual forms (--out DIR, --out=DIR, -o DIR, -oDIR, -- ends
// the options). `tovrex-cli --help` and `tovrex-cli COMMAND --help` print the
// help, `--version` the version. The options of every command are listed in
// cli/option_table.h; tovrex-cli(1) describes them.

#include <optional>
#include <string>
#include <vector>

#include "camera/cell_number.h"
#include "common/error.h"
#include "common/settings.h"
#include "pictures/name_pattern.h"

namespace tovrex::cli {

// --reconnect without a value: seconds, and the longest wait it takes.
inline constexpr int kDefaultReconnectSeconds = 60;
inline constexpr int kMostReconnectSeconds = 3600;
inline constexpr int kDefaultEmptyReplies = 100;
inline constexpr int kMostEmptyReplies = 1000000;

// What to do, filled and checked by ParseCommandLine. Every field holds a
// valid value; a field that does not belong to the command keeps its default.
struct Options {
  std::string command;                // "probe", "list", "copy", "ports", "gallery" or "verify"
  std::optional<std::string> device;  // -d, --device PATH; never empty
  int portNumber = 1;                 // --port N (1 to 5): COM n, used when there is no device
  int speedIndex = 2;                 // -s, --speed: 0 = 9600, 1 = 19200, 2 = 38400 bit/s
  bool speedAuto = false;             // --speed auto: find the camera's speed (speedIndex stays 2)
  int uiLanguage = 1;                 // --lang: 0 Japanese (ja), 1 English (en)
  std::string outputFolder;           // -o, --out DIR: always set for copy, optional for list
  PictureFormat format = PictureFormat::Jpeg;  // --format jpeg or both (Jpeg), or camera; copy
  bool cameraFileToo = false;  // --format both: the camera file beside each JPEG; copy
  // --filename PATTERN: how pictures are named (pictures/name_pattern.h); copy
  std::string namePattern = kDefaultNamePattern;
  bool manifest = false;              // --manifest: keep SHA256SUMS in the folder; copy
  bool withCamera = false;            // --device or --port given: verify compares with the camera
  bool all = false;                   // --all: copy every picture
  std::optional<std::string> select;  // --select LIST: a valid list for ParseCellList; copy
  bool html = false;                  // --html: keep the HTML photo index; copy
  bool copyAgain = false;             // --copy-again: copy also pictures already in the folder
  bool exif = false;                  // --exif: an Exif segment in every JPEG; copy, JPEG only
  bool gallery = false;               // --gallery: build the folder's gallery after the run; copy
  bool json = false;                  // --json: the listing as one JSON document; list
  bool quiet = false;                 // -q, --quiet: only errors and the summary; list, copy
  // --reconnect[=SECONDS]: after a lost line, wait this long for the camera
  // to come back and go on; nothing: end at once. copy
  std::optional<int> reconnectSeconds;
  bool verbose = false;  // -v, --verbose: every step of the probe; probe
  // --empty-replies N: a read of the directory or a picture ends as a
  // time-out after N replies in a row without data (0: never); list, copy
  int emptyReplies = kDefaultEmptyReplies;
  bool check = false;  // --check: what stands in the way of each port; ports
};

enum class CommandLineAction {
  Run,          // run `options`
  ShowHelp,     // print `text` on standard output, exit 0
  ShowVersion,  // print `text` on standard output, exit 0
  UsageError,   // print `text` on standard error, exit 64
};

struct CommandLine {
  CommandLineAction action = CommandLineAction::UsageError;
  Options options;
  std::string text;  // the help, the version line or the usage error, each ending in a line break
};

// Parses the arguments that follow the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// Cell numbers of a list such as "1,3-5" (1 to 110, each once, ascending);
// nullopt when the list is malformed.
std::optional<std::vector<CellNumber>> ParseCellList(const std::string& list);

}  // namespace tovrex::cli
