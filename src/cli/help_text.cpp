/*
 * Builds the texts that tell a user how to call the program, as strings, printing nothing itself.
 * The command and option lists come from CommandTable and OptionTable, and OptionLine sets each
 * option in two columns. The notes, the exit statuses and the command names of the general usage
 * line are written out by hand, so a change to the tables shows up in the lists by itself, but
 * those parts have to be kept in step.
 */
#include "cli/help_text.h"

#include <cctype>

#ifndef TOVREX_VERSION
#error "TOVREX_VERSION must be defined by the build"
#endif

namespace tovrex::cli {
namespace {

// Column where the help words start. The lead-in takes 8 characters and the gap at least 2, which
// leaves 16 for the name and its value.
constexpr std::size_t kHelpColumn = 26;

std::string OptionLine(char shortName, std::string_view name, std::string_view valueName,
                       std::string_view help) {
  std::string line = "  ";
  // The braces make a string of these four characters, the parentheses one of four blanks, so long
  // names line up with or without a short one.
  line += shortName != 0 ? std::string{'-', shortName, ',', ' '} : std::string(4, ' ');
  line += "--";
  line += name;
  if (!valueName.empty()) {
    // "--reconnect[=SECONDS]": a value that may be left out follows its "=".
    if (valueName.front() != '[') line += ' ';
    line += valueName;
  }
  // "  -d, --device PATH" has 19 characters and gets 7 blanks; the line of "--filename PATTERN"
  // reaches 24 and just fits. That of "--reconnect[=SECONDS]" reaches 27, so its help follows
  // after two blanks, out of line with the rest.
  if (line.size() + 2 <= kHelpColumn) {
    line.append(kHelpColumn - line.size(), ' ');
  } else {
    line += "  ";
  }
  line += help;
  line += '\n';
  return line;
}

const char* kExitStatuses =
    "Exit status:\n"
    "  0          success (also when every picture was already in the folder)\n"
    "  1          ports --check: a problem was found\n"
    "  1-5, 8-10  the camera-link result code: 1 time-out (also a read ended by\n"
    "             --empty-replies), 2 checksum, 3 port error,\n"
    "             4 file query, 5 data length, 8 picture header, 9 cancelled (Ctrl-C,\n"
    "             SIGTERM or SIGHUP), 10 too many short replies\n"
    "  11         the connection to the camera was lost (hang-up, I/O error, the\n"
    "             device gone)\n"
    "  64         usage error\n"
    "  65         verify: files differ from SHA256SUMS or from the camera (changed,\n"
    "             missing, not listed, not in the folder, only in the folder)\n"
    "  66         verify: the folder has no SHA256SUMS\n"
    "  69         the port or device cannot be used (missing, refused, not a serial\n"
    "             device, in use by another program, no permission)\n"
    "  70         internal failure\n"
    "  73         every picture was saved, but index entries, picture pages or lines\n"
    "             of SHA256SUMS could not be written\n"
    "  74         the output folder cannot be used, a file-system failure,\n"
    "             pictures skipped for lack of space, or the gallery could not be\n"
    "             written\n"
    "  75         the output folder is in use by another copy\n";

}  // namespace

std::string VersionText() { return std::string("tovrex-cli ") + TOVREX_VERSION + "\n"; }

std::string ProgramHelp() {
  std::string text =
      "Usage: tovrex-cli COMMAND [OPTIONS]\n"
      "Copies the pictures of a Sony DSC-F1 camera over its serial cable.\n"
      "\n"
      "Commands:\n";
  for (const CommandSpec& c : CommandTable()) {
    std::string line = "  " + std::string(c.name);
    // Pads to 11 columns: "  gallery" has 9 and gets 2 blanks. The subtraction is unsigned, so a
    // name of more than 9 characters would wrap round to a huge count; 8 is the longest that keeps
    // a blank before its summary.
    line += std::string(11 - line.size(), ' ');
    text += line + std::string(c.summary) + "\n";
  }
  text += "\nOptions:\n";
  text += OptionLine('h', "help", "", "show this help; after a command, its help");
  text += OptionLine(0, "version", "", "show the version");
  text +=
      "\nRun 'tovrex-cli COMMAND --help' for the options of a command.\n"
      "Options take their value as --out DIR, --out=DIR, -o DIR or -oDIR.\n\n";
  text += kExitStatuses;
  text += "\nSee tovrex-cli(1) for more.\n";
  return text;
}

std::string CommandHelp(const CommandSpec& command) {
  std::string summary(command.summary);
  // Summaries are stored in lower case without a full stop, as the command list shows them; here
  // one becomes a sentence. The cast keeps negative char values away from toupper, which is not
  // defined for them.
  summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
  std::string text = "Usage: tovrex-cli " + std::string(command.name) + " " +
                     std::string(command.arguments) + "\n" + summary + ".\n\nOptions:\n";
  for (const OptionSpec& o : OptionTable()) {
    // An option may have several rows with different words; the bit picks the row meant for this
    // command. For list, of the four "out" rows only "show which pictures are already in DIR"
    // passes.
    if ((o.commands & command.bit) != 0) {
      text += OptionLine(o.shortName, o.name, o.valueName, o.help);
    }
  }
  text += OptionLine('h', "help", "", "show this help");
  // kVerify is not among kCameraCommands: verify without a device reads SHA256SUMS, so the default
  // port must not be promised for it.
  if ((command.bit & kCameraCommands) != 0) {
    text +=
        "\nWithout --device and --port the camera is on COM 1: the device in TOVREX_COM1,\n"
        "otherwise the first serial port the system reports, or /dev/ttyS0.\n";
  }
  if ((command.bit & kCopy) != 0) {
    text +=
        "\nPATTERN of --filename (the extension is added): %Y %y %m %d %H %M %S the shot\n"
        "time, %n the picture number and %c the cell (three digits), %t the copy time\n"
        "(75NE07K), %% a '%'; '/' makes subfolders (three at most). A picture without\n"
        "a valid shot time gets the %t name in DIR itself. --format both writes NAME.jpg\n"
        "and NAME.pmp from one read of each picture.\n";
  }
  if ((command.bit & kVerify) != 0) {
    text +=
        "\nWithout --device and --port the files of DIR are checked against DIR/SHA256SUMS;\n"
        "with one of them, every picture of the camera is read again and compared with\n"
        "its files in DIR. Exit status 65 when anything differs, 66 when DIR has no\n"
        "SHA256SUMS.\n";
  }
  if (command.bit == kPorts) {
    text +=
        "\n--check looks for brltty holding a USB serial adapter, ModemManager probing\n"
        "a port, a device group the user is not in, a latency timer above 1 ms and a\n"
        "port open in another program, and prints the line that fixes each. It exits\n"
        "with status 1 when it finds a problem, 0 when it finds none.\n";
  }
  text += "\nSee tovrex-cli(1) for the exit statuses and more.\n";
  return text;
}

std::string UsageHint(const CommandSpec* command) {
  if (command == nullptr) {
    return "usage: tovrex-cli probe|list|copy|ports|gallery|verify [OPTIONS]\n"
           "Try 'tovrex-cli --help' for more information.\n";
  }
  return "usage: tovrex-cli " + std::string(command->name) + " " + std::string(command->arguments) +
         "\nTry 'tovrex-cli " + std::string(command->name) + " --help' for more information.\n";
}

}  // namespace tovrex::cli
