// Where TOVREX.INI lies and where pictures go by default, for a program run
// from its install folder and from anywhere else.

#include "settings/settings_location.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>

#include "platform/user_folders.h"
#include "support/read_only_folder.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

// Folders of a made-up user; only the folders in `writable` take files.
class FakeUserFolders final : public UserFolders {
 public:
  std::string ProgramFolder() override { return "/opt/tovrex/bin"; }
  std::string ConfigFolder() override { return config; }
  std::string PicturesFolder() override { return pictures; }
  std::string HomeFolder() override { return "/home/user"; }
  // The lookup compares exact text, so "/src/build" and "/src/build/" count as different folders.
  // The tests put the form with the closing slash into `writable`.
  bool IsWritable(const std::string& folder) override { return writable.count(folder) > 0; }
  bool MakeFolder(const std::string& folder) override {
    // A refused folder is not added to `made`, which therefore holds just the folders whose making
    // was reported as a success.
    if (refused.count(folder) > 0) return false;
    made.insert(folder);
    return true;
  }
  bool SameFolder(const std::string& a, const std::string& b) override {
    // Takes off closing slashes but keeps at least one character, so "/usr/bin/" becomes
    // "/usr/bin" while "/" stays "/". Links are not followed here.
    const auto strip = [](std::string p) {
      while (p.size() > 1 && p.back() == '/') p.pop_back();
      return p;
    };
    // An empty path equals nothing, not even another empty one. The case without an install folder
    // needs this to count as not installed.
    return !a.empty() && !b.empty() && strip(a) == strip(b);
  }

  std::string config = "/home/user/.config";
  std::string pictures = "/home/user/Bilder";
  std::set<std::string> writable;
  std::set<std::string> refused;
  std::set<std::string> made;
};

// One row of the table: the first four values after the name are what the test sets up, the last
// three are what LocateSettings must return for them.
struct LocationCase {
  const char* name;
  std::string program;
  std::string install;
  bool programWritable;
  std::set<std::string> refused;  // folders that cannot be made
  std::string settingsFile;
  std::string outputFolder;
  bool installed;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure;
// without it the message would show the raw bytes of the struct.
void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.name; }

class LocationRule : public ::testing::TestWithParam<LocationCase> {};

TEST_P(LocationRule, PicksTheSettingsFileAndTheDefaultFolder) {
  const LocationCase& c = GetParam();
  FakeUserFolders folders;
  folders.refused = c.refused;
  // The slash is added because `writable` is matched as text: "/usr/bin" in the row is entered as
  // "/usr/bin/".
  if (c.programWritable) folders.writable.insert(c.program + "/");
  const SettingsLocation at = LocateSettings(folders, c.program, c.install);
  EXPECT_EQ(at.programFolder, c.program + "/");
  EXPECT_EQ(at.settingsFile, c.settingsFile);
  EXPECT_EQ(at.defaultOutputFolder, c.outputFolder);
  EXPECT_EQ(at.installed, c.installed);
}

// The last two rows show the order of fallback for an installed program. With only Bilder/DSC-F1
// refused, pictures go to Bilder itself; with Bilder and the settings folder refused as well, both
// settings and pictures end up in the home folder. Row names become part of the test names, so
// they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocationRule,
    ::testing::Values(
        // The superuser can write into /usr/bin: an installed program still keeps out of it.
        LocationCase{"installed_and_writable",
                     "/usr/bin",
                     "/usr/bin",
                     true,
                     {},
                     "/home/user/.config/tovrex/TOVREX.INI",
                     "/home/user/Bilder/DSC-F1/",
                     true},
        LocationCase{"installed_read_only",
                     "/usr/bin",
                     "/usr/bin/",
                     false,
                     {},
                     "/home/user/.config/tovrex/TOVREX.INI",
                     "/home/user/Bilder/DSC-F1/",
                     true},
        LocationCase{"build_folder",
                     "/src/build/src/ui",
                     "/usr/bin",
                     true,
                     {},
                     "/src/build/src/ui/TOVREX.INI",
                     "/src/build/src/ui/",
                     false},
        LocationCase{"unpacked_read_only",
                     "/tmp/x/usr/bin",
                     "/usr/bin",
                     false,
                     {},
                     "/home/user/.config/tovrex/TOVREX.INI",
                     "/home/user/Bilder/",
                     false},
        LocationCase{"no_install_folder",
                     "/usr/bin",
                     "",
                     true,
                     {},
                     "/usr/bin/TOVREX.INI",
                     "/usr/bin/",
                     false},
        LocationCase{"installed_pictures_subfolder_refused",
                     "/usr/bin",
                     "/usr/bin",
                     false,
                     {"/home/user/Bilder/DSC-F1"},
                     "/home/user/.config/tovrex/TOVREX.INI",
                     "/home/user/Bilder/",
                     true},
        LocationCase{"user_folders_refused",
                     "/usr/bin",
                     "/usr/bin",
                     false,
                     {"/home/user/Bilder/DSC-F1", "/home/user/Bilder", "/home/user/.config/tovrex"},
                     "/home/user/TOVREX.INI",
                     "/home/user/",
                     true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocationRule, InstalledProgramMakesItsFoldersOnly) {
  FakeUserFolders folders;
  LocateSettings(folders, "/usr/bin", "/usr/bin");
  // The whole set is compared, so an extra folder fails the test too. Bilder itself is not in it,
  // as making its subfolder succeeded at once.
  EXPECT_EQ(folders.made,
            (std::set<std::string>{"/home/user/.config/tovrex", "/home/user/Bilder/DSC-F1"}));
}

TEST(LocationRule, ProgramInAWritableFolderMakesNoUserFolder) {
  FakeUserFolders folders;
  folders.writable.insert("/src/build/");
  LocateSettings(folders, "/src/build", "/usr/bin");
  EXPECT_TRUE(folders.made.empty());
}

// The real folders of the system, with HOME and the XDG variables pointed
// into a temporary folder.
class EnvironmentOverride {
 public:
  // Only the pointer to the name is kept, so the name must outlive the object; the tests pass
  // string literals.
  EnvironmentOverride(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv runs, because the text getenv points to may change or
    // go away with that call.
    if (const char* old = std::getenv(name)) old_ = old, hadOld_ = true;
    ::setenv(name, value.c_str(), 1);
  }
  // A variable that was not set before is removed again instead of being left empty, since
  // programs can tell the two apart.
  ~EnvironmentOverride() {
    if (hadOld_) {
      ::setenv(name_, old_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string old_;
  bool hadOld_ = false;
};

class SystemFolders : public ::testing::Test {
 private:
  testing::TempFolder home_{"home"};

 protected:
  // Initialised from `home_`, which must therefore stay declared before it: members are built in
  // the order of their declaration.
  std::string h = home_.String();
  SystemUserFolders folders;
};

TEST_F(SystemFolders, ProgramFolderIsTheFolderOfTheRunningProgram) {
  EXPECT_EQ(std::filesystem::path(folders.ProgramFolder()),
            std::filesystem::read_symlink("/proc/self/exe").parent_path());
}

TEST_F(SystemFolders, WritableProgramFolderHoldsSettingsAndPictures) {
  const SettingsLocation at = LocateSettings(h);
  EXPECT_EQ(at.programFolder, h + "/");
  EXPECT_EQ(at.settingsFile, h + "/TOVREX.INI");
  EXPECT_EQ(at.defaultOutputFolder, h + "/");
  // The test of writability leaves nothing behind.
  EXPECT_TRUE(QDir(QString::fromStdString(h))
                  .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(SystemFolders, RootFolderGetsNoSecondSeparator) {
  // Adding a slash without looking at the end of the path would give "//" here.
  EXPECT_EQ(LocateSettings("/").programFolder, "/");
}

TEST_F(SystemFolders, ReadOnlyProgramFolderSendsThemToTheUsersFolders) {
  testing::ReadOnlyFolder program;
  if (!program.Lock()) GTEST_SKIP() << program.Reason();
  // Stops the test if its premise does not hold: in a writable folder the expectations below would
  // be about the wrong case.
  ASSERT_FALSE(folders.IsWritable(program.Path()));
  // Both variables must be changed before LocateSettings asks for the user's folders. The
  // destructors put them back when the test ends, also when an assertion leaves it early.
  EnvironmentOverride homeVar("HOME", h);
  EnvironmentOverride config("XDG_CONFIG_HOME", h + "/.config");
  const SettingsLocation at = LocateSettings(program.Path());
  EXPECT_EQ(at.programFolder, program.Path() + "/");
  EXPECT_EQ(at.settingsFile, h + "/.config/tovrex/TOVREX.INI");
  // There is no DSC-F1 at the end, as this program is not an installed one; compare the expected
  // folder of the installed program in the next test.
  EXPECT_EQ(at.defaultOutputFolder, h + "/Pictures/");
  EXPECT_TRUE(QDir(QString::fromStdString(h + "/.config/tovrex")).exists());
}

// An installed program in a folder it could write to (as the superuser can
// write to /usr/bin), reached through a link, with a pictures folder of
// another name in user-dirs.dirs.
TEST_F(SystemFolders, InstalledProgramUsesTheXdgFoldersEvenWhenItCouldWriteBesideItself) {
  const std::string bin = h + "/usr/bin";
  std::filesystem::create_directories(bin);
  // The program is then named as h/bin and the install folder as h/usr/bin, so comparing the two
  // as text would not find them equal.
  std::filesystem::create_directory_symlink(bin, h + "/bin");
  ASSERT_TRUE(folders.IsWritable(bin));
  std::filesystem::create_directories(h + "/.config");
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before it is read. $HOME is written literally and must be resolved through the HOME set below,
  // which gives h/Fotos.
  std::ofstream(h + "/.config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n";
  EnvironmentOverride homeVar("HOME", h);
  EnvironmentOverride config("XDG_CONFIG_HOME", h + "/.config");

  const SettingsLocation at = LocateSettings(folders, h + "/bin", bin);
  EXPECT_TRUE(at.installed);
  EXPECT_EQ(at.settingsFile, h + "/.config/tovrex/TOVREX.INI");
  EXPECT_EQ(at.defaultOutputFolder, h + "/Fotos/DSC-F1/");
  EXPECT_TRUE(std::filesystem::is_directory(h + "/Fotos/DSC-F1"));
  EXPECT_FALSE(std::filesystem::exists(bin + "/TOVREX.INI"));
}

TEST_F(SystemFolders, SameFolderFollowsLinksAndNeedsBothToExist) {
  std::filesystem::create_directories(h + "/a");
  std::filesystem::create_directory_symlink(h + "/a", h + "/b");
  EXPECT_TRUE(folders.SameFolder(h + "/a", h + "/b/"));
  EXPECT_FALSE(folders.SameFolder(h + "/a", h));
  // Two equal names of a missing folder are not the same folder here, whereas FakeUserFolders
  // would say they are.
  EXPECT_FALSE(folders.SameFolder(h + "/missing", h + "/missing"));
  EXPECT_FALSE(folders.SameFolder(h + "/a", ""));
}

}  // namespace
}  // namespace tovrex
