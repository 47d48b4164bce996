// The command-line conventions of tovrex-cli, run on the real binary: help and
// version, the forms an option's value takes, short options, and the usage
// errors, each with exit status 64 and the reason on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_process.h"
#include "support/emulator_process.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Splits at line feeds. A line feed at the very end adds no empty last line, and empty text gives
// no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether `help` lists `option` as an option of its own (at the start of an
// option line, not only in a description).
bool Lists(const std::string& help, const std::string& option) {
  for (const std::string& line : Lines(help)) {
    const std::size_t at = line.find(option);
    // Column 6 is where a long option starts behind a short one: two spaces and "-o, " come before
    // "--out". Anything further right is taken as description.
    if (at == std::string::npos || at > 6) continue;
    const std::size_t end = at + option.size();
    // The option must end there, so --out is not found in a longer name that begins the same way.
    // For "-d," the comma is part of the text looked for, and the space behind it ends the match.
    if (end == line.size() || line[end] == ' ') return true;
  }
  return false;
}

TEST(CliVersion, PrintsTheProjectVersion) {
  // The second form shows that --version wins over a command that would otherwise be refused for
  // lack of --out.
  for (const Args& args : {Args{"--version"}, Args{"copy", "--version"}}) {
    const testing::CliResult r = testing::RunCli(args);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, std::string("tovrex-cli ") + TOVREX_PROJECT_VERSION + "\n");
    // The line above follows the build's version by itself; this one holds the number literally
    // and has to be changed with each new version.
    EXPECT_EQ(r.out, "tovrex-cli 0.80\n");
    EXPECT_TRUE(r.err.empty()) << r.err;
  }
}

TEST(CliHelp, ProgramHelpNamesEveryCommandAndExitStatus) {
  for (const Args& args : {Args{"--help"}, Args{"-h"}}) {
    const testing::CliResult r = testing::RunCli(args);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitStatus, 0);
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with the usage line.
    EXPECT_EQ(r.out.rfind("Usage: tovrex-cli COMMAND", 0), 0u) << r.out;
    for (const char* command : {"probe", "list", "copy", "ports", "gallery"}) {
      // The line break and two spaces in front and the space behind tie the match to a command's
      // own entry, not to a mention inside a sentence.
      EXPECT_NE(r.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
    }
    EXPECT_TRUE(Lists(r.out, "--version"));
    // The spaces belong to the match: "  0 " is not found inside "  70 ".
    for (const char* status :
         {"  0 ", "  11 ", "  64 ", "  69 ", "  70 ", "  73 ", "  74 ", "  75 "}) {
      EXPECT_NE(r.out.find(status), std::string::npos) << status;
    }
    EXPECT_TRUE(r.err.empty()) << r.err;
  }
}

struct HelpCase {
  std::string command;
  std::vector<std::string> listed;
  std::vector<std::string> notListed;
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.command; }

class CliCommandHelp : public ::testing::TestWithParam<HelpCase> {};

// Help is given before anything is checked: copy --help needs no --out.
TEST_P(CliCommandHelp, ListsTheOptionsOfTheCommandOnly) {
  const HelpCase& c = GetParam();
  // Help is accepted behind the command, in front of it, and with more options after it. In the
  // last form --port is no option of ports or gallery, and even there help is printed with status
  // 0.
  for (const Args& args : {Args{c.command, "--help"}, Args{"--help", c.command},
                           Args{c.command, "-h", "--port", "9"}}) {
    const testing::CliResult r = testing::RunCli(args);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Usage: tovrex-cli " + c.command + " ", 0), 0u) << r.out;
    for (const std::string& option : c.listed) EXPECT_TRUE(Lists(r.out, option)) << option;
    for (const std::string& option : c.notListed) EXPECT_FALSE(Lists(r.out, option)) << option;
    EXPECT_TRUE(r.err.empty()) << r.err;
  }
}

// An option that appears in neither list is not checked, as with --port for copy. The command also
// becomes the test's name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Commands, CliCommandHelp,
    ::testing::Values(
        HelpCase{
            "probe",
            {"-d,", "--device", "--port", "-s,", "--speed", "--lang", "-v,", "--verbose", "-h,"},
            {"--out", "--json", "--all", "--quiet"}},
        HelpCase{"list",
                 {"--device", "--port", "--speed", "--lang", "-o,", "--out", "--json", "--quiet"},
                 {"--all", "--select", "--html", "--verbose", "--format"}},
        HelpCase{"copy",
                 {"--device", "--speed", "-o,", "--out", "--format", "--all", "--select", "--html",
                  "--copy-again", "--exif", "--gallery", "-q,", "--quiet"},
                 {"--json", "--verbose"}},
        HelpCase{"ports",
                 {"--lang", "--check", "-d,", "--device", "--help"},
                 {"--port", "--speed", "--out"}},
        HelpCase{"gallery",
                 {"-o,", "--out", "--lang", "--help"},
                 {"--device", "--port", "--speed", "--all", "--gallery", "--html", "--quiet"}}),
    [](const auto& info) { return info.param.command; });

TEST(CliHelp, EveryHelpFitsEightyColumns) {
  for (const Args& args :
       {Args{"--help"}, Args{"probe", "--help"}, Args{"list", "--help"}, Args{"copy", "--help"},
        Args{"ports", "--help"}, Args{"gallery", "--help"}}) {
    const testing::CliResult r = testing::RunCli(args);
    for (const std::string& line : Lines(r.out)) {
      // size() counts bytes, which equals columns as long as the help is plain ASCII; another
      // character would count more than once.
      EXPECT_LE(line.size(), 80u) << args[0] << ": " << line;
    }
  }
}

struct UsageCase {
  const char* name;
  Args args;        // "DIR" stands for an existing folder
  const char* why;  // part of the message
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class CliUsageError : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsageError, Exits64WithTheReasonAndTheUsageOnStandardError) {
  const testing::TempFolder dir("usage");
  Args args = GetParam().args;
  // Only an argument that is exactly DIR is replaced. A joined form such as --out=DIR would stay
  // as written here, unlike in CliAgainstEmulator::Run.
  for (std::string& a : args) {
    if (a == "DIR") a = dir.String();
  }
  const testing::CliResult r = testing::RunCli(args);
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, 64);
  // The reason has to follow the program's name directly, so the text in a case must be the
  // beginning of the message, not a piece from its middle.
  EXPECT_NE(r.err.find(std::string("tovrex-cli: ") + GetParam().why), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("usage: tovrex-cli"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
  // Nothing was written into the output folder.
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

// /dev/null and DIR exist, so a case fails for its stated reason and not for a path that is
// missing. In the last case the double dash turns --verbose into a plain argument, which probe
// does not take.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsageError,
    ::testing::Values(
        UsageCase{"no_command", {}, "no command given"},
        UsageCase{"unknown_command", {"fetch"}, "unknown command 'fetch'"},
        UsageCase{"unknown_long_option", {"probe", "--colour"}, "unknown option '--colour'"},
        UsageCase{"unknown_short_option", {"probe", "-x"}, "unknown option '-x'"},
        UsageCase{"empty_device", {"probe", "--device", ""}, "--device needs the path"},
        UsageCase{"empty_device_after_equals",
                  {"copy", "--device=", "-o", "DIR", "--all"},
                  "--device needs the path"},
        UsageCase{"empty_short_device", {"list", "-d", ""}, "--device needs the path"},
        UsageCase{"copy_without_out", {"copy", "-d", "/dev/null", "--all"}, "copy needs --out"},
        UsageCase{
            "empty_out", {"copy", "-d", "/dev/null", "--out=", "--all"}, "--out needs a folder"},
        UsageCase{"missing_value",
                  {"copy", "-d", "/dev/null", "--all", "-o"},
                  "missing value after '-o'"},
        UsageCase{
            "copy_without_choice", {"copy", "-o", "DIR"}, "copy needs either --all or --select"},
        UsageCase{"all_and_select",
                  {"copy", "-o", "DIR", "--all", "--select", "1"},
                  "give either --all or --select LIST, not both"},
        UsageCase{"bad_select", {"copy", "-o", "DIR", "--select", "0-3"}, "--select takes"},
        UsageCase{"exif_on_camera_files",
                  {"copy", "-o", "DIR", "--all", "--exif", "--format", "camera"},
                  "--exif needs JPEG output"},
        UsageCase{"bad_speed", {"probe", "-s", "57600"}, "--speed takes"},
        UsageCase{"bad_speed_after_equals", {"probe", "--speed=fast"}, "--speed takes"},
        UsageCase{"device_and_port",
                  {"probe", "-d", "/dev/null", "--port", "2"},
                  "give either --device or --port"},
        UsageCase{"json_for_probe", {"probe", "--json"}, "--json is not an option of probe"},
        UsageCase{"html_for_list", {"list", "--html"}, "--html is not an option of list"},
        UsageCase{"verbose_for_copy",
                  {"copy", "-o", "DIR", "--all", "-v"},
                  "--verbose is not an option of copy"},
        UsageCase{"device_for_ports",
                  {"ports", "--device", "/dev/null"},
                  "ports takes --device only with --check"},
        UsageCase{"check_for_list", {"list", "--check"}, "--check is not an option of list"},
        UsageCase{"value_for_a_switch",
                  {"copy", "-o", "DIR", "--all=yes"},
                  "unexpected value after '--all'"},
        UsageCase{"extra_argument", {"list", "photos"}, "unexpected argument 'photos'"},
        UsageCase{"gallery_without_out", {"gallery"}, "gallery needs --out DIR"},
        UsageCase{"device_for_gallery",
                  {"gallery", "-o", "DIR", "--device", "/dev/null"},
                  "--device is not an option of gallery"},
        UsageCase{"gallery_for_list", {"list", "--gallery"}, "--gallery is not an option of list"},
        UsageCase{"option_after_double_dash",
                  {"probe", "--", "--verbose"},
                  "unexpected argument '--verbose'"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs against the emulator with one picture; "DEV" and "DIR" in the
// arguments stand for its device and an empty output folder.
class CliAgainstEmulator : public ::testing::Test {
 protected:
  // The emulator has to be up before Run() is called, because its device path is filled into the
  // arguments. The output folder exists and is empty, so each picture counted later came from the
  // test.
  void SetUp() override {
    emulator = std::make_unique<EmulatorProcess>(Args{"--pictures", "1"});
    out = dir / "out";
    fs::create_directory(out);
  }
  testing::CliResult Run(Args args) {
    for (std::string& a : args) {
      for (const auto& [mark, value] :
           {std::pair<std::string, std::string>{"DEV", emulator->Device()}, {"DIR", out}}) {
        // Finds the mark anywhere in an argument, which covers --device=DEV and -dDEV alike. The
        // search is case-sensitive, so the lower-case name of --device is left alone. Only the
        // first occurrence in an argument is replaced, and DEV is handled before DIR.
        const std::size_t at = a.find(mark);
        if (at != std::string::npos) a.replace(at, mark.size(), value);
      }
    }
    return testing::RunCli(args);
  }
  std::size_t Pictures() const {
    // Counts only the top level of the output folder; a picture in a subfolder would not be
    // included.
    return static_cast<std::size_t>(
        std::count_if(fs::directory_iterator(out), fs::directory_iterator(),
                      [](const fs::directory_entry& e) { return e.path().extension() == ".jpg"; }));
  }

  testing::TempFolder dir{"cli"};
  std::string out;
  std::unique_ptr<EmulatorProcess> emulator;
};

class CliValueForms : public CliAgainstEmulator, public ::testing::WithParamInterface<Args> {};

TEST_P(CliValueForms, EveryFormCopiesThePicture) {
  const testing::CliResult r = Run(GetParam());
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(Pictures(), 1u) << r.out << r.err;
}

// The forms cover a value as a separate argument, after an equals sign and joined to a short
// option, an option placed before the command, and a fixed or automatic speed. Each must lead to
// the same single picture.
INSTANTIATE_TEST_SUITE_P(
    Forms, CliValueForms,
    ::testing::Values(Args{"copy", "--device", "DEV", "--out", "DIR", "--all"},
                      Args{"copy", "--device=DEV", "--out=DIR", "--all"},
                      Args{"copy", "-d", "DEV", "-o", "DIR", "--all"},
                      Args{"copy", "-dDEV", "-oDIR", "--select", "1"},
                      Args{"--device", "DEV", "copy", "--all", "-o", "DIR"},
                      Args{"copy", "-d", "DEV", "-s", "19200", "-o", "DIR", "--all"},
                      Args{"copy", "-d", "DEV", "--speed=auto", "-o", "DIR", "--all"}));

class CliNewOptions : public CliAgainstEmulator, public ::testing::WithParamInterface<Args> {};

// Options that other parts of the program act on: the command line takes them.
TEST_P(CliNewOptions, AreTakenAndTheCommandRuns) {
  const testing::CliResult r = Run(GetParam());
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  // The exit status and the missing usage text only show that the options are accepted; what they
  // do is not checked here.
  EXPECT_EQ(r.err.find("usage:"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Options, CliNewOptions,
                         ::testing::Values(Args{"probe", "-d", "DEV", "--verbose"},
                                           Args{"probe", "-d", "DEV", "-v"},
                                           Args{"probe", "-d", "DEV", "--speed", "auto"},
                                           Args{"list", "-d", "DEV", "--json"},
                                           Args{"list", "-d", "DEV", "-o", "DIR"},
                                           Args{"list", "-d", "DEV", "--quiet"},
                                           Args{"copy", "-d", "DEV", "-o", "DIR", "--all",
                                                "--copy-again", "--exif", "-q"}));

// The support runs tovrex-cli with its arguments as bytes, as a shell passes
// them; the exit status.
int RunWithRawArguments(const Args& args) { return testing::RunCli(args).exitStatus; }

// A folder name that is not valid UTF-8 is used as it was given,
// never as a look-alike with replacement characters.
TEST_F(CliAgainstEmulator, NamesThatAreNotUtf8KeepTheirBytes) {
  // The byte FF cannot occur in UTF-8, while C3 A9 behind it is a valid pair. A conversion would
  // therefore have to alter the name, and the files would land in a different folder.
  const std::string folder = dir / "fotos-\xff\xc3\xa9";
  fs::create_directory(folder);
  EXPECT_EQ(RunWithRawArguments({"copy", "-d", emulator->Device(), "-o", folder, "--all"}), 0);
  // The second run passes the same bytes joined to the options. --copy-again makes it write the
  // picture once more, so 1 + 1 files are expected below.
  EXPECT_EQ(RunWithRawArguments({"copy", "--device=" + emulator->Device(), "--out=" + folder,
                                 "--all", "--copy-again"}),
            0);
  std::size_t pictures = 0;
  for (const auto& e : fs::directory_iterator(folder)) pictures += e.path().extension() == ".jpg";
  EXPECT_EQ(pictures, 2u);
  // Nothing went anywhere else.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path())) ++entries;
  // A folder with an altered name would be a third entry beside the one SetUp() made and the one
  // created here.
  EXPECT_EQ(entries, 2u);  // out and the folder
}

}  // namespace
}  // namespace tovrex
