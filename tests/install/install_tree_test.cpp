// What `cmake --install` puts into a staging folder (DESTDIR, prefix /usr):
// exactly the programs and their files, split into the components of the two
// packages, each file valid for the tool that reads it (desktop-file-validate,
// appstreamcli, man), the manual pages and the bash completion in step with
// the programs' own --help.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qt_event_pump.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

// The desktop entry, the AppStream file and the icons are all named after this id, so the expected
// paths follow the build's setting.
const std::string kAppId = TOVREX_APP_ID;
// Used both for the list of expected files and for the check of each PNG's dimensions; a new size
// belongs here once.
const std::vector<int> kIconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

// When the program does not start or is killed for taking too long, `out` and `err` stay empty
// too.
struct ProgramRun {
  int status = -1;  // -1: did not start or did not end normally
  std::string out;
  std::string err;
};

// Runs a program directly, without a shell, and blocks until it ends: up to 10 seconds for the
// start and 60 for the run. `env` is laid over the test's own environment and `unset` is applied
// after it, so a name in both ends up removed.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::map<QString, QString>& env = {}, const QStringList& unset = {}) {
  EnsureCoreApplication();
  QProcess p;
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : env) e.insert(name, value);
  for (const QString& name : unset) e.remove(name);
  p.setProcessEnvironment(e);
  QStringList list;
  for (const std::string& a : args) list << QString::fromStdString(a);
  p.start(QString::fromStdString(program), list);
  ProgramRun r;
  if (!p.waitForStarted(10000)) return r;
  // Closing the input gives a program that reads it an end of file; otherwise it could wait until
  // the time limit.
  p.closeWriteChannel();
  if (!p.waitForFinished(60000)) {
    // The second wait lets the killed process end before the QProcess is destroyed.
    p.kill();
    p.waitForFinished();
    return r;
  }
  // After a crash the exit code has no meaning, so the status stays -1, but the output is still
  // collected for the message.
  if (p.exitStatus() == QProcess::NormalExit) r.status = p.exitCode();
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

// The program's path, or empty when the machine lacks it.
std::string Tool(const char* name) {
  // The folders are tried in this order and PATH is not consulted. Callers test for an empty
  // result and skip what needs the tool.
  for (const char* folder : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
    const std::string path = std::string(folder) + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The options a help text lists at the start of its lines ("  -d, --device PATH").
std::set<std::string> ListedOptions(const std::string& help) {
  std::set<std::string> options;
  std::istringstream in(help);
  // Group 2 is the short option, if there is one, and group 3 the long one: "  -d, --device PATH"
  // gives -d and --device. The line has to be indented and to hold a long option, so running text
  // and headings at the left margin do not count.
  const std::regex option(R"(^\s+((-[A-Za-z]), )?(--[a-z][a-z-]*))");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, option)) continue;
    if (m[2].matched) options.insert(m[2]);
    options.insert(m[3]);
  }
  return options;
}

// Every "--name" anywhere in a text (for the emulator's usage text).
std::set<std::string> LongOptionsIn(const std::string& text) {
  std::set<std::string> options;
  // The name has to end in a letter, so a hyphen after an option in running text is not taken as
  // part of it.
  const std::regex option(R"(--[a-z][a-z-]*[a-z])");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it) {
    options.insert(it->str());
  }
  return options;
}

// An option as roff writes it: "\-\-device", "\-d".
std::string Roff(const std::string& option) {
  std::string out;
  // Inner hyphens are escaped as well: "--no-net" becomes "\-\-no\-net". The manual page tests
  // search the page's source for exactly this form.
  for (char c : option) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

// One installation is made for the whole suite and shared through `stage_`; its tests read from
// it. A test that needs another kind of installation makes a staging folder of its own, because
// the shared tree has to keep exactly the files of a full install.
class InstallTree : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    stage_ = new testing::TempFolder("install");
    // DESTDIR is put in front of the prefix, so the files land in the staging folder's usr/ while
    // they are installed as if for /usr. The system's own /usr is not written to.
    const ProgramRun r =
        RunProgram(TOVREX_CMAKE_COMMAND, {"--install", TOVREX_BINARY_DIR, "--prefix", "/usr"},
                   {{"DESTDIR", stage_->QtPath()}});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  static void TearDownTestSuite() {
    delete stage_;
    stage_ = nullptr;
  }

  // Dereferences `stage_`, so this and the helpers built on it work only between SetUpTestSuite
  // and TearDownTestSuite.
  static fs::path Usr() { return stage_->Path() / "usr"; }
  static std::string Bin(const std::string& program) { return (Usr() / "bin" / program).string(); }
  static std::string Page(const std::string& program) {
    // Unpacks the installed page to its roff source, not to formatted text, so tests look for
    // markup such as ".B copy". EXPECT is used because an ASSERT cannot stand in a function that
    // returns a value.
    const ProgramRun r =
        RunProgram("gzip", {"-dc", (Usr() / "share/man/man1" / (program + ".1.gz")).string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  static std::string CliHelp(const std::string& command) {
    const ProgramRun r = RunProgram(Bin("tovrex-cli"), {command, "--help"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }

  static testing::TempFolder* stage_;
};

testing::TempFolder* InstallTree::stage_ = nullptr;

// The completion test compares the first word's offers with exactly this list, and the manual page
// test walks through it, so a new command has to be added here.
const std::vector<std::string> kCommands = {"probe", "list", "copy", "ports", "gallery", "verify"};

// The files below usr/ of a staging folder.
std::set<std::string> FilesBelow(const fs::path& usr) {
  std::set<std::string> found;
  // The walk starts one level above usr/ while the paths are taken relative to usr/. A file
  // installed outside it, say in etc/, therefore appears as "../etc/..." and makes the comparison
  // fail instead of going unnoticed.
  for (const auto& e : fs::recursive_directory_iterator(usr.parent_path())) {
    if (!e.is_directory()) found.insert(fs::relative(e.path(), usr).string());
  }
  return found;
}

// What each install component (each Debian package) holds.
std::map<std::string, std::set<std::string>> ExpectedComponents() {
  std::map<std::string, std::set<std::string>> expected;
  // Paths are relative to usr/, in the form FilesBelow returns. The keys are the component names
  // handed to cmake's --component.
  expected["cli"] = {
      "bin/tovrex-cli",
      "bin/tovrex-camera-emulator",
      "share/man/man1/tovrex-cli.1.gz",
      "share/man/man1/tovrex-camera-emulator.1.gz",
      "share/bash-completion/completions/tovrex-cli",
      "share/doc/tovrex-cli/copyright",
      "share/doc/tovrex-cli/changelog.Debian.gz",
      "share/lintian/overrides/tovrex-cli",
  };
  // Without the window program there is no "gui" entry at all, so loops over the map do not try to
  // install that component.
  if (TOVREX_WITH_GUI) {
    std::set<std::string>& gui = expected["gui"];
    gui = {"bin/tovrex",
           "share/man/man1/tovrex.1.gz",
           "share/applications/" + kAppId + ".desktop",
           "share/metainfo/" + kAppId + ".metainfo.xml",
           "share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
           "share/doc/tovrex/copyright",
           "share/doc/tovrex/changelog.Debian.gz",
           "share/lintian/overrides/tovrex"};
    for (int size : kIconSizes) {
      const std::string s = std::to_string(size);
      // Size 16, for instance, gives share/icons/hicolor/16x16/apps/ and the id with .png.
      gui.insert("share/icons/hicolor/" + s + "x" + s + "/apps/" + kAppId + ".png");
    }
  }
  return expected;
}

TEST_F(InstallTree, HoldsTheProgramsAndTheirFilesAndNothingElse) {
  std::set<std::string> expected;
  // The full install has to be the union of the components. Comparing whole sets catches a missing
  // file as well as one too many.
  for (const auto& [component, files] : ExpectedComponents()) {
    expected.insert(files.begin(), files.end());
  }
  EXPECT_EQ(FilesBelow(Usr()), expected);
  for (const char* program : {"tovrex-cli", "tovrex-camera-emulator"}) {
    // The programs have to be executable for every user, not just for the owner who installed
    // them.
    EXPECT_NE(fs::status(Bin(program)).permissions() & fs::perms::others_exec, fs::perms::none);
  }
}

// Each component, installed alone, holds its own files only: the package
// tovrex-cli has nothing of the window, the package tovrex nothing of the
// command line, and no file is in both.
TEST_F(InstallTree, EachComponentHoldsOnlyItsOwnFiles) {
  for (const auto& [component, files] : ExpectedComponents()) {
    // Each component gets a new staging folder, since files left from the one before would count
    // as its own.
    const testing::TempFolder stage("install");
    const ProgramRun r =
        RunProgram(TOVREX_CMAKE_COMMAND,
                   {"--install", TOVREX_BINARY_DIR, "--prefix", "/usr", "--component", component},
                   {{"DESTDIR", stage.QtPath()}});
    ASSERT_EQ(r.status, 0) << component << r.out << r.err;
    EXPECT_EQ(FilesBelow(stage.Path() / "usr"), files) << component;
  }
}

// A stripped install (the package's) strips as Debian does: no symbol table
// and no compiler's .comment section in any program.
TEST_F(InstallTree, StrippedProgramsHaveNoSymbolsAndNoCommentSection) {
  const std::string readelf = Tool("readelf");
  if (readelf.empty()) GTEST_SKIP() << "readelf is missing (binutils)";
  // The shared installation is not stripped, so this test makes a second one with --strip.
  const testing::TempFolder stage("install");
  const ProgramRun r = RunProgram(TOVREX_CMAKE_COMMAND,
                                  {"--install", TOVREX_BINARY_DIR, "--prefix", "/usr", "--strip"},
                                  {{"DESTDIR", stage.QtPath()}});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<std::string> programs = {"tovrex-cli", "tovrex-camera-emulator"};
  if (TOVREX_WITH_GUI) programs.push_back("tovrex");
  for (const std::string& program : programs) {
    const std::string path = stage / ("usr/bin/" + program);
    // -W keeps each section on a single line. The spaces around the names in the searches below
    // make them match whole section names.
    const ProgramRun sections = RunProgram(readelf, {"-S", "-W", path});
    ASSERT_EQ(sections.status, 0) << program << sections.err;
    EXPECT_EQ(sections.out.find(" .comment "), std::string::npos) << program;
    EXPECT_EQ(sections.out.find(" .symtab "), std::string::npos) << program;
    // Starting each program after stripping shows that it still runs; the display variables are
    // removed so that the window program has to answer without one.
    const ProgramRun version =
        RunProgram(path, {"--version"}, {}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    EXPECT_EQ(version.status, 0) << program << version.err;
  }
}

TEST_F(InstallTree, InstalledProgramsRunWithoutADisplay) {
  const ProgramRun cli = RunProgram(Bin("tovrex-cli"), {"--version"});
  EXPECT_EQ(cli.status, 0);
  EXPECT_EQ(cli.out, std::string("tovrex-cli ") + TOVREX_PROJECT_VERSION + "\n");
  // The emulator calls itself by its installed name.
  const ProgramRun emulator = RunProgram(Bin("tovrex-camera-emulator"), {"--help"});
  EXPECT_EQ(emulator.status, 0) << emulator.err;
  // rfind with position 0 looks at the very start only, so this tests for a prefix.
  EXPECT_EQ(emulator.out.rfind("usage: tovrex-camera-emulator ", 0), 0u) << emulator.out;
  EXPECT_NE(emulator.out.find("--pictures"), std::string::npos);
  const ProgramRun version = RunProgram(Bin("tovrex-camera-emulator"), {"--version"});
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out, std::string("tovrex-camera-emulator ") + TOVREX_PROJECT_VERSION + "\n");
  const ProgramRun wrong = RunProgram(Bin("tovrex-camera-emulator"), {"--colour"});
  // 64 is EX_USAGE of sysexits.h, the status for a wrong command line.
  EXPECT_EQ(wrong.status, 64);
  EXPECT_EQ(wrong.err.rfind("tovrex-camera-emulator: unknown option --colour\n", 0), 0u)
      << wrong.err;
  if (!TOVREX_WITH_GUI) return;
  // QT_QPA_PLATFORM goes as well: a value such as "offscreen" in the test's environment would let
  // Qt start without a display, and the message checked below would not appear.
  const QStringList noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  const ProgramRun gui = RunProgram(Bin("tovrex"), {"--version"}, {}, noDisplay);
  EXPECT_EQ(gui.status, 0) << gui.err;
  EXPECT_EQ(gui.out, std::string("tovrex ") + TOVREX_PROJECT_VERSION + "\n");
  // Without a display the window program says so and points at tovrex-cli.
  const ProgramRun window = RunProgram(Bin("tovrex"), {}, {}, noDisplay);
  EXPECT_EQ(window.status, 64) << window.err;
  EXPECT_NE(window.err.find("no display"), std::string::npos) << window.err;
  EXPECT_NE(window.err.find("tovrex-cli"), std::string::npos) << window.err;
}

TEST_F(InstallTree, DesktopEntryValidatesAndNamesTheProgramAndIcon) {
  if (!TOVREX_WITH_GUI) GTEST_SKIP() << "built without the window program";
  const fs::path entry = Usr() / "share/applications" / (kAppId + ".desktop");
  const std::string text = ReadFile(entry);
  // The line breaks on both sides make the whole line match, so "Exec=tovrex" followed by further
  // arguments would fail. The same holds for the next two keys.
  EXPECT_NE(text.find("\nExec=tovrex\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nIcon=" + kAppId + "\n"), std::string::npos) << text;
  // The window's X11 class (WM_CLASS) is the program's name.
  EXPECT_NE(text.find("\nStartupWMClass=tovrex\n"), std::string::npos) << text;
  const std::string validate = Tool("desktop-file-validate");
  // The skip comes after the checks of the text, so those still run on a machine without the tool.
  if (validate.empty()) GTEST_SKIP() << "desktop-file-validate is missing (desktop-file-utils)";
  const ProgramRun r = RunProgram(validate, {entry.string()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The tool can print hints or warnings and still end with 0, so its output has to be empty too.
  EXPECT_EQ(r.out + r.err, "");
}

// The AppStream data names the licences and the release, holds no
// screenshot (no web address of the project's yet), and the pedantic
// validation reports nothing at all.
TEST_F(InstallTree, AppStreamDataValidatesPedanticallyWithTheLicencesAndTheRelease) {
  if (!TOVREX_WITH_GUI) GTEST_SKIP() << "built without the window program";
  const fs::path metainfo = Usr() / "share/metainfo" / (kAppId + ".metainfo.xml");
  // A file that cannot be read gives an empty text, which fails at the first search for the id.
  const std::string text = ReadFile(metainfo);
  EXPECT_NE(text.find("<id>" + kAppId + "</id>"), std::string::npos);
  EXPECT_NE(text.find("<launchable type=\"desktop-id\">" + kAppId + ".desktop</launchable>"),
            std::string::npos);
  EXPECT_NE(text.find("<project_license>GPL-3.0-or-later</project_license>"), std::string::npos);
  EXPECT_NE(text.find("<metadata_license>"), std::string::npos);
  EXPECT_EQ(text.find("<screenshot"), std::string::npos);
  EXPECT_NE(text.find(std::string("<release version=\"") + TOVREX_PROJECT_VERSION + "\""),
            std::string::npos);
  // The window program only: the other programs are in the other package.
  EXPECT_EQ(text.find("<binary>tovrex-cli</binary>"), std::string::npos);
  const std::string appstream = Tool("appstreamcli");
  if (appstream.empty()) GTEST_SKIP() << "appstreamcli is missing (appstream)";
  // --no-net keeps the result independent of the network; --pedantic adds the lowest level of
  // findings, which the search below then looks for.
  const ProgramRun r =
      RunProgram(appstream, {"validate", "--pedantic", "--no-net", metainfo.string()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // A finding is a line "E: ", "W: ", "I: " or "P: ".
  EXPECT_FALSE(std::regex_search(r.out + r.err, std::regex(R"((^|\n)[EWIP]: )"))) << r.out << r.err;
}

TEST_F(InstallTree, IconPngsHaveTheSizesOfTheirFolders) {
  if (!TOVREX_WITH_GUI) GTEST_SKIP() << "built without the window program";
  for (int size : kIconSizes) {
    const std::string s = std::to_string(size);
    const std::string png =
        ReadFile(Usr() / "share/icons/hicolor" / (s + "x" + s) / "apps" / (kAppId + ".png"));
    // A PNG begins with 8 signature bytes, the IHDR chunk's 4 length and 4 type bytes, then width
    // at 16 and height at 20. All of that takes 24 bytes, so the length is checked before anything
    // is read.
    ASSERT_GE(png.size(), 24u) << s;
    ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << s;
    const auto be32 = [&png](std::size_t at) {
      std::uint32_t v = 0;
      // Big-endian: 00 00 01 00 runs through 0, 0, 1 and ends at 256. The cast to unsigned char
      // keeps bytes from 0x80 up from being sign-extended.
      for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(png[at + i]);
      return v;
    };
    EXPECT_EQ(be32(16), static_cast<std::uint32_t>(size)) << "width of " << s;
    EXPECT_EQ(be32(20), static_cast<std::uint32_t>(size)) << "height of " << s;
  }
}

TEST_F(InstallTree, ManualPagesFormatWithoutWarnings) {
  const std::string man = Tool("man");
  if (man.empty()) GTEST_SKIP() << "man is missing (man-db)";
  std::vector<std::string> pages = {"tovrex-cli", "tovrex-camera-emulator"};
  if (TOVREX_WITH_GUI) pages.push_back("tovrex");
  for (const std::string& page : pages) {
    // -l formats the given file instead of looking a page up by name, and MANWIDTH fixes the line
    // width, on which warnings about lines that cannot be broken depend.
    const ProgramRun r = RunProgram(
        man, {"--warnings", "-l", (Usr() / "share/man/man1" / (page + ".1.gz")).string()},
        {{"MANWIDTH", "80"}});
    EXPECT_EQ(r.status, 0) << page << r.err;
    // Formatting warnings go to the error output and do not change the exit status, so both are
    // checked.
    EXPECT_EQ(r.err, "") << page;
    EXPECT_NE(r.out.find("EXIT STATUS"), std::string::npos) << page;
  }
}

TEST_F(InstallTree, CliManualPageNamesEveryOptionOfEveryCommand) {
  const std::string page = Page("tovrex-cli");
  // Gathers the options of the general help and of each command's help into one set, where options
  // shared by several commands count once.
  std::set<std::string> options = ListedOptions(RunProgram(Bin("tovrex-cli"), {"--help"}).out);
  for (const std::string& command : kCommands) {
    EXPECT_NE(page.find(".B " + command + "\n"), std::string::npos) << command;
    for (const std::string& o : ListedOptions(CliHelp(command))) options.insert(o);
  }
  // Guards against an empty check: if the help's layout changed and ListedOptions found nothing,
  // the loop below would pass without testing anything.
  EXPECT_GT(options.size(), 15u);
  for (const std::string& o : options) EXPECT_NE(page.find(Roff(o)), std::string::npos) << o;
}

TEST_F(InstallTree, CliManualPageNamesEveryExitStatus) {
  const std::string page = Page("tovrex-cli");
  const std::size_t from = page.find(".SH \"EXIT STATUS\"");
  ASSERT_NE(from, std::string::npos);
  // The section ends at the next ".SH"; searching from `from` + 1 passes over its own heading. If
  // it is the last section, find gives npos, the count is larger than the rest, and substr takes
  // everything to the end.
  const std::string section = page.substr(from, page.find("\n.SH", from + 1) - from);
  for (const char* status : {"0", "1", "2", "3", "4", "5", "8", "9", "10", "64", "65", "66", "69",
                             "70", "73", "74", "75"}) {
    // The word boundaries keep a short status from being found inside a longer one: "1" does not
    // match in "10", nor "6" in "64".
    EXPECT_TRUE(std::regex_search(
        section, std::regex(std::string(R"((^|[ ."])\b)") + status + R"(\b[ ",\n])")))
        << status;
  }
}

TEST_F(InstallTree, EmulatorManualPageNamesEveryOptionOfItsUsage) {
  const std::string page = Page("tovrex-camera-emulator");
  // The usage text is searched as a whole because its options need not begin a line. Short options
  // are not collected here.
  const std::set<std::string> options =
      LongOptionsIn(RunProgram(Bin("tovrex-camera-emulator"), {"--help"}).out);
  EXPECT_GT(options.size(), 15u);
  for (const std::string& o : options) EXPECT_NE(page.find(Roff(o)), std::string::npos) << o;
}

TEST_F(InstallTree, WindowManualPageTellsWhereTheProgramKeepsItsFiles) {
  if (!TOVREX_WITH_GUI) GTEST_SKIP() << "built without the window program";
  const std::string page = Page("tovrex");
  // The texts are compared with the roff source, which is why hyphens are written as "\\-" in most
  // of them.
  for (const std::string& text :
       {std::string(TOVREX_INSTALL_FULL_BINDIR), std::string("~/.config/tovrex/TOVREX.INI"),
        std::string("~/Pictures/DSC\\-F1"), std::string("dialout"), std::string("\\-\\-help"),
        std::string("\\-\\-version"), std::string("TOVREX_COM1"), std::string("\\-\\-folder"),
        std::string("TOVREX_DEBUG"), std::string("fonts\\-noto\\-cjk")}) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }
}

// The words the installed bash completion offers for the command line
// `words`, the last being completed, with `env` in the environment.
std::set<std::string> Complete(const std::string& script, const std::vector<std::string>& words,
                               const std::map<QString, QString>& env = {}) {
  // Imitates what bash does on a completion: it loads the script, fills COMP_WORDS, sets
  // COMP_CWORD to the index of the last word, calls the function and prints COMPREPLY one entry a
  // line. For "tovrex-cli", "copy", "-" the index is 2. Words and path stand in single quotes, so
  // they must not contain one themselves.
  std::string line = "source '" + script + "'; COMP_WORDS=(";
  for (const std::string& w : words) line += "'" + w + "' ";
  line += "); COMP_CWORD=" + std::to_string(words.size() - 1) +
          "; _tovrex_cli; printf '%s\\n' \"${COMPREPLY[@]}\"";
  const ProgramRun r = RunProgram(Tool("bash"), {"-c", line}, env);
  EXPECT_EQ(r.status, 0) << r.err;
  std::set<std::string> offered;
  std::istringstream in(r.out);
  for (std::string w; std::getline(in, w);) {
    // With an empty COMPREPLY printf still prints one empty line; dropping it makes "nothing
    // offered" an empty set. Duplicates vanish in the set as well.
    if (!w.empty()) offered.insert(w);
  }
  return offered;
}

// The completion offers, after "tovrex-cli COMMAND -", exactly the options
// that COMMAND --help lists.
TEST_F(InstallTree, BashCompletionOffersTheOptionsEachCommandTakes) {
  if (Tool("bash").empty()) GTEST_SKIP() << "bash is missing";
  const std::string script = (Usr() / "share/bash-completion/completions/tovrex-cli").string();
  const auto complete = [&](const std::vector<std::string>& words) {
    return Complete(script, words);
  };
  // An empty last word stands for the cursor after a space: commands are offered there, and
  // options only once a hyphen is typed.
  EXPECT_EQ(complete({"tovrex-cli", ""}),
            std::set<std::string>(kCommands.begin(), kCommands.end()));
  EXPECT_EQ(complete({"tovrex-cli", "-"}), (std::set<std::string>{"--help", "--version"}));
  for (const std::string& command : kCommands) {
    // Help text and completion are compared in both directions, so an option missing from either
    // one fails.
    EXPECT_EQ(complete({"tovrex-cli", command, "-"}), ListedOptions(CliHelp(command))) << command;
  }
  EXPECT_EQ(complete({"tovrex-cli", "copy", "--format", ""}),
            (std::set<std::string>{"jpeg", "camera", "both"}));
  // The backslash before the space belongs to the offer: the shell puts it into the command line
  // as it stands, and a bare space would split the file name pattern into two words.
  EXPECT_EQ(complete({"tovrex-cli", "copy", "--filename", "%Y/"}),
            (std::set<std::string>{"%Y/%m/%Y-%m-%d\\ %H.%M.%S", "%Y/%m/%Y%m%d-%H%M%S"}));
  // "=" is among bash's word breaks, so "--speed=" arrives as the two words "--speed" and "=",
  // followed by the empty word being completed.
  EXPECT_EQ(complete({"tovrex-cli", "probe", "--speed", "=", ""}),
            (std::set<std::string>{"9600", "19200", "38400", "auto"}));
}

// The machine's USB and ACM adapters and their /dev/serial/by-id/ names.
std::set<std::string> AdapterDevices() {
  std::set<std::string> devices;
  std::error_code error;
  // With an error_code a folder that does not exist gives an empty loop instead of an exception.
  // That is the usual case for /dev/serial/by-id on a machine without adapters.
  for (const auto& e : fs::directory_iterator("/dev", error)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) {
      devices.insert(e.path().string());
    }
  }
  for (const auto& e : fs::directory_iterator("/dev/serial/by-id", error)) {
    devices.insert(e.path().string());
  }
  return devices;
}

// For --device the completion offers the serial ports that `tovrex-cli ports`
// reports (not the COM entries that name no port of the system), the USB and
// ACM adapters and /dev/serial/by-id/, never the virtual consoles
// /dev/tty0../dev/tty63; any other path is completed as a file name.
TEST_F(InstallTree, BashCompletionOffersSerialDevicesForTheDevice) {
  if (Tool("bash").empty()) GTEST_SKIP() << "bash is missing";
  const std::string script = (Usr() / "share/bash-completion/completions/tovrex-cli").string();
  const testing::TempFolder folder("completion");
  const fs::path bin = folder.Path() / "bin";
  fs::create_directories(bin);
  // A tovrex-cli whose port list is known.
  {
    // The block ends the stream's life before the script is run, so its text is written out and
    // the file is no longer open for writing. The script answers only to "ports --lang en", so the
    // completion has to ask with exactly these arguments. COM 2 carries the remark that it is not
    // in the system's list and must not be offered.
    std::ofstream fake(bin / "tovrex-cli");
    fake << "#!/bin/sh\n"
            "[ \"$1 $2 $3\" = 'ports --lang en' ] || exit 64\n"
            "echo 'COM    device        driver    USB id     product'\n"
            "echo 'COM 1  /dev/ttyUSB7  ftdi_sio  0403:6001  FT232R USB UART'\n"
            "echo '-      /dev/ttyS0    serial    -          -'\n"
            "echo 'COM 2  /dev/ttyS1    -         -          (not in the system'\\''s list)'\n";
  }
  // A file made through ofstream has no execute permission, and the shell would pass over it in
  // PATH.
  fs::permissions(bin / "tovrex-cli", fs::perms::owner_all);
  // The folder goes in front of the old PATH, so the script is found before any installed
  // tovrex-cli while other tools are still found.
  const std::map<QString, QString> env = {
      {"PATH", QString::fromStdString(bin.string()) + ":" + qEnvironmentVariable("PATH")}};

  // The completion also looks at the real /dev, so adapters plugged into the testing machine
  // belong to the expected result. The set absorbs a real /dev/ttyUSB7 that is there too.
  std::set<std::string> expected = AdapterDevices();
  expected.insert({"/dev/ttyUSB7", "/dev/ttyS0"});
  EXPECT_EQ(Complete(script, {"tovrex-cli", "probe", "--device", ""}, env), expected);
  // The beginning "/dev/ttyS" fits ttyS0 and ttyS1, but ttyS1 is left out because of its remark;
  // ttyUSB7 does not fit.
  EXPECT_EQ(Complete(script, {"tovrex-cli", "copy", "-d", "/dev/ttyS"}, env),
            (std::set<std::string>{"/dev/ttyS0"}));

  // The real program's list: every port it reports is offered, and no console.
  const std::set<std::string> real = Complete(script, {Bin("tovrex-cli"), "list", "--device", ""});
  // The list is fetched in English because the loop below recognises ports missing from the system
  // by the English remark.
  const ProgramRun ports = RunProgram(Bin("tovrex-cli"), {"ports", "--lang", "en"});
  ASSERT_EQ(ports.status, 0) << ports.err;
  std::istringstream lines(ports.out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (line.find("(not in the system's list)") != std::string::npos) continue;
    // A line without a /dev/ path, such as a heading, is passed over.
    if (std::regex_search(line, m, std::regex(R"((/dev/\S+))"))) {
      EXPECT_EQ(real.count(m[1]), 1u) << m[1];
    }
  }
  for (const std::string& offered : real) {
    // regex_match has to cover the whole name: /dev/tty1 is refused, while /dev/ttyS0 is accepted
    // because a letter follows "tty".
    EXPECT_FALSE(std::regex_match(offered, std::regex(R"(/dev/tty[0-9]+)"))) << offered;
  }

  // Any other path: file names.
  const std::string link = folder / "camera-link";
  // Despite its name this is an ordinary file. The temporary stream closes at the end of the
  // statement, so the file exists before the completion looks for "cam"; the folder's other entry,
  // bin, does not fit.
  std::ofstream(link).put('\n');
  EXPECT_EQ(Complete(script, {"tovrex-cli", "copy", "--device", folder / "cam"}, env),
            (std::set<std::string>{link}));
}

}  // namespace
}  // namespace tovrex
