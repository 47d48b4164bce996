/*
 * Turns the program's arguments into a CommandLine that is either ready to run or holds a text to
 * print. QCommandLineParser splits the words by the option table; ParseCommandLine then finds the
 * command, answers help and version, checks that each option given belongs to the command, and
 * lets ReadValues check the values and CommandProblem their combination. The first problem ends
 * the work through Failure, whose fresh result leaves half-filled options behind. Text passes
 * between std::string and QString byte for byte through FromArgument and ToArgument.
 */
#include "cli/options.h"

#include <QCommandLineParser>
#include <QStringList>
#include <charconv>
#include <set>

#include "cli/help_text.h"
#include "cli/option_table.h"

namespace tovrex::cli {
namespace {

// Accepts only a whole decimal number: from_chars takes no leading blank or plus sign, and ptr ==
// last refuses a rest such as the x of "12x". By then *value already holds 12, so it may be used
// only after true. A number too large for int fails too. A minus sign is accepted; ranges are the
// caller's to check.
bool ParseInt(const std::string& text, int* value) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(first, last, *value);
  return ec == std::errc() && ptr == last && !text.empty();
}

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Arguments go through the parser one byte a character, so that a path that
// is not valid UTF-8 comes out with the bytes it went in with.
QString FromArgument(const std::string& argument) {
  return QString::fromLatin1(argument.data(), static_cast<qsizetype>(argument.size()));
}
// Inverse of FromArgument. Latin-1 ends at U+00FF, which is enough for text that came in through
// FromArgument.
std::string ToArgument(const QString& text) { return text.toLatin1().toStdString(); }

// The option as the user writes it: "-d" or "--device".
std::string Spelled(const QString& name) {
  return (name.size() == 1 ? "-" : "--") + ToArgument(name);
}

// Qt's "Missing value after '--out'." in the form of the program's other messages.
std::string Sentence(QString text) {
  if (text.endsWith('.')) text.chop(1);
  if (!text.isEmpty()) text[0] = text[0].toLower();
  return ToArgument(text);
}

// `command` is null when the arguments name no known command; UsageHint is handed that null as it
// is.
CommandLine Failure(const CommandSpec* command, const std::string& message) {
  CommandLine result;
  result.action = CommandLineAction::UsageError;
  result.text = "tovrex-cli: " + message + "\n" + UsageHint(command);
  return result;
}

// Every option of the table once, with --help and --version.
void AddOptions(QCommandLineParser& parser) {
  std::set<std::string_view> added;
  for (const OptionSpec& o : OptionTable()) {
    // An option can stand in several entries, each with its own command bits (see BelongsTo). Qt
    // refuses a second option of the same name, so the first entry gives the short name, the help
    // and the value name.
    if (!added.insert(o.name).second) continue;
    QStringList names;
    if (o.shortName != 0) names << QString(QChar::fromLatin1(o.shortName));
    names << Q(o.name);
    // An empty value name makes the option a plain switch for Qt.
    parser.addOption(QCommandLineOption(names, Q(o.help), Q(o.valueName)));
  }
  parser.addOption(QCommandLineOption(QStringList{"h", "help"}, "help"));
  parser.addOption(QCommandLineOption(QStringList{"version"}, "version"));
}

// The long name under which the user gave a name of the table (short or long).
const OptionSpec* OptionNamed(const QString& given) {
  for (const OptionSpec& o : OptionTable()) {
    // Qt reports an option by the name typed, so -o arrives as "o" and --out as "out". Of several
    // entries with one name the first is returned: good for its long name, not for its command
    // bits.
    if (given == Q(o.name) || (o.shortName != 0 && given.size() == 1 && given[0] == o.shortName)) {
      return &o;
    }
  }
  return nullptr;
}

// Looks through all entries of the name, since the bit may stand in a later one than OptionNamed
// returned.
bool BelongsTo(std::string_view name, unsigned commandBit) {
  for (const OptionSpec& o : OptionTable()) {
    if (o.name == name && (o.commands & commandBit) != 0) return true;
  }
  return false;
}

}  // namespace

std::optional<std::vector<CellNumber>> ParseCellList(const std::string& list) {
  std::set<CellNumber> cells;
  std::size_t start = 0;
  // With <= an empty list, or one that ends in a comma, still yields a last empty item, which
  // ParseInt refuses; "" and "1," are therefore malformed.
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    const std::string item = list.substr(start, comma - start);
    // Only the first dash splits: "3-5" gives 3 and 5, while "3-" and "-3" leave one side empty
    // and fail.
    const std::size_t dash = item.find('-');
    int from = 0;
    int to = 0;
    if (dash == std::string::npos) {
      if (!ParseInt(item, &from)) return std::nullopt;
      to = from;
    } else if (!ParseInt(item.substr(0, dash), &from) || !ParseInt(item.substr(dash + 1), &to)) {
      return std::nullopt;
    }
    const std::optional<CellNumber> first = CellNumber::Of(from);
    const std::optional<CellNumber> last = CellNumber::Of(to);
    if (!first || !last || from > to) return std::nullopt;
    // The set sorts and drops repeats: "3-5,4,1" becomes 1, 3, 4, 5.
    for (const CellNumber c : CellRange(*first, *last)) cells.insert(c);
    start = comma + 1;
  }
  if (cells.empty()) return std::nullopt;
  return std::vector<CellNumber>(cells.begin(), cells.end());
}

namespace {

// The values of the options given, checked one by one, into `o`; what is
// wrong with one of them.
std::optional<std::string> ReadValues(const QCommandLineParser& parser, Options& o) {
  // For an option given more than once, Qt's value() returns the last value.
  const auto value = [&parser](const char* name) { return ToArgument(parser.value(name)); };
  if (parser.isSet("device")) {
    o.device = value("device");
    if (o.device->empty()) return std::string("--device needs the path of a device");
  }
  o.withCamera = parser.isSet("device") || parser.isSet("port");
  if (parser.isSet("port")) {
    // Relies on --device having been read first.
    if (o.device) return std::string("give either --device or --port, not both");
    if (!ParseInt(value("port"), &o.portNumber) || o.portNumber < 1 || o.portNumber > 5) {
      return std::string("--port takes 1 to 5");
    }
  }
  if (parser.isSet("speed")) {
    const std::string v = value("speed");
    if (v == "9600") {
      o.speedIndex = 0;
    } else if (v == "19200") {
      o.speedIndex = 1;
    } else if (v == "38400") {
      o.speedIndex = 2;
    } else if (v == "auto") {
      // speedIndex keeps its default here; the command looks for the speed itself.
      o.speedAuto = true;
    } else {
      return std::string("--speed takes 9600, 19200, 38400 or auto");
    }
  }
  if (parser.isSet("lang")) {
    const std::string v = value("lang");
    if (v == "en") {
      o.uiLanguage = 1;
    } else if (v == "ja") {
      o.uiLanguage = 0;
    } else {
      return std::string("--lang takes en or ja");
    }
  }
  if (parser.isSet("out")) {
    o.outputFolder = value("out");
    if (o.outputFolder.empty()) return std::string("--out needs a folder");
  }
  if (parser.isSet("format")) {
    const std::string v = value("format");
    if (v == "jpeg") {
      o.format = PictureFormat::Jpeg;
    } else if (v == "camera") {
      o.format = PictureFormat::Camera;
    } else if (v == "both") {
      // "both" counts as Jpeg with an extra file, so CommandProblem lets --exif go with it.
      o.format = PictureFormat::Jpeg;
      o.cameraFileToo = true;
    } else {
      return std::string("--format takes jpeg, camera or both");
    }
  }
  if (parser.isSet("filename")) {
    o.namePattern = value("filename");
    if (const auto problem = NamePatternProblem(o.namePattern)) {
      return std::string("--filename: " + *problem);
    }
  }
  o.all = parser.isSet("all");
  if (parser.isSet("select")) {
    o.select = value("select");
    // The parsed cells are dropped and the text is kept; the check means a later ParseCellList of
    // `select` succeeds.
    if (!ParseCellList(*o.select)) {
      return std::string("--select takes cell numbers 1 to 110 and ranges, for example 1,3-5");
    }
  }
  if (parser.isSet("empty-replies")) {
    if (!ParseInt(value("empty-replies"), &o.emptyReplies) || o.emptyReplies < 0 ||
        o.emptyReplies > kMostEmptyReplies) {
      return std::string("--empty-replies takes 0 to " + std::to_string(kMostEmptyReplies));
    }
  }
  o.html = parser.isSet("html");
  o.copyAgain = parser.isSet("copy-again");
  o.exif = parser.isSet("exif");
  o.gallery = parser.isSet("gallery");
  o.manifest = parser.isSet("manifest");
  o.json = parser.isSet("json");
  o.quiet = parser.isSet("quiet");
  o.verbose = parser.isSet("verbose");
  if (parser.isSet("reconnect")) {
    int seconds = 0;
    // Read into a local first, so that reconnectSeconds stays empty unless a valid value was
    // given.
    if (!ParseInt(value("reconnect"), &seconds) || seconds < 1 || seconds > kMostReconnectSeconds) {
      return std::string("--reconnect takes 1 to " + std::to_string(kMostReconnectSeconds) +
                         " seconds, as --reconnect=SECONDS");
    }
    o.reconnectSeconds = seconds;
  }
  o.check = parser.isSet("check");

  return std::nullopt;
}

// What the command lacks or cannot take of the options given together.
std::optional<std::string> CommandProblem(const Options& o) {
  if (o.command == "copy") {
    if (o.outputFolder.empty()) {
      return std::string("copy needs --out DIR, the folder that receives the pictures");
    }
    if (o.all && o.select) return std::string("give either --all or --select LIST, not both");
    if (!o.all && !o.select) return std::string("copy needs either --all or --select LIST");
    if (o.exif && o.format != PictureFormat::Jpeg) {
      return std::string("--exif needs JPEG output: camera files are copied byte for byte");
    }
  }
  // RunPorts goes straight to the adapter check when a device is set, so a device without --check
  // would get a check nobody asked for.
  if (o.command == "ports" && o.device && !o.check) {
    return std::string("ports takes --device only with --check");
  }
  if (o.command == "gallery" && o.outputFolder.empty()) {
    return std::string("gallery needs --out DIR, the folder whose pictures it shows");
  }
  if (o.command == "verify" && o.outputFolder.empty()) {
    return std::string("verify needs --out DIR, the folder whose pictures it checks");
  }
  return std::nullopt;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  QCommandLineParser parser;
  // Lets a value follow its short option directly: -oDIR is -o with the value DIR, not a word of
  // four letters.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
  AddOptions(parser);
  // Qt skips the first element as the program's name, so one must stand there.
  QStringList list{"tovrex-cli"};
  // --reconnect takes its value only after "=": alone, it waits the default.
  bool optionsEnded = false;
  for (const std::string& a : args) {
    if (a == "--") optionsEnded = true;
    if (!optionsEnded && a == "--reconnect") {
      // Qt would otherwise take the next argument as the value. A lone --reconnect becomes
      // --reconnect=60; after "--" it stays an ordinary argument.
      list << FromArgument(a + "=" + std::to_string(kDefaultReconnectSeconds));
    } else {
      list << FromArgument(a);
    }
  }
  // parse() only reports a failure, where Qt's process() would print its own message and end the
  // program.
  const bool parsed = parser.parse(list);

  const QStringList positional = parser.positionalArguments();
  // Looked up before the parse result is judged, so that a usage error can already carry the hint
  // of the command.
  const CommandSpec* command =
      positional.isEmpty() ? nullptr : FindCommand(ToArgument(positional.first()));
  if (!parsed) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
      return Failure(command, "unknown option '" + Spelled(unknown.first()) + "'");
    }
    return Failure(command, Sentence(parser.errorText()));
  }
  if (!positional.isEmpty() && command == nullptr) {
    return Failure(nullptr, "unknown command '" + ToArgument(positional.first()) + "'");
  }

  CommandLine result;
  // Comes before the checks below, so help needs neither a command nor valid option values; an
  // unknown command or option has already failed above. With both --help and --version, help wins.
  if (parser.isSet("help")) {
    result.action = CommandLineAction::ShowHelp;
    result.text = command != nullptr ? CommandHelp(*command) : ProgramHelp();
    return result;
  }
  if (parser.isSet("version")) {
    result.action = CommandLineAction::ShowVersion;
    result.text = VersionText();
    return result;
  }
  if (command == nullptr) return Failure(nullptr, "no command given");
  if (positional.size() > 1) {
    return Failure(command, "unexpected argument '" + ToArgument(positional[1]) + "'");
  }
  // Checked before any value is read: an option foreign to the command is reported as such, even
  // when its value is wrong too.
  for (const QString& name : parser.optionNames()) {
    const OptionSpec* option = OptionNamed(name);
    if (option != nullptr && !BelongsTo(option->name, command->bit)) {
      return Failure(command, "--" + std::string(option->name) + " is not an option of " +
                                  std::string(command->name));
    }
  }

  Options& o = result.options;
  o.command = std::string(command->name);
  if (const auto problem = ReadValues(parser, o)) return Failure(command, *problem);
  if (const auto problem = CommandProblem(o)) return Failure(command, *problem);
  // Set last, after all checks have passed.
  result.action = CommandLineAction::Run;
  return result;
}

}  // namespace tovrex::cli
