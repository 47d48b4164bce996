// Where TOVREX.INI lies and where pictures go by default.

#include "settings/settings_location.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>

#include "support/read_only_folder.h"

namespace tovrex {
namespace {

TEST(SettingsLocation, ProgramFolderIsTheFolderOfTheRunningProgram) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(std::filesystem::path(folder),
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / "");
}

TEST(SettingsLocation, WritableProgramFolderHoldsSettingsAndPictures) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  const SettingsLocation at = LocateSettings(folder);
  EXPECT_EQ(at.programFolder, folder + "/");
  EXPECT_EQ(at.settingsFile, folder + "/TOVREX.INI");
  EXPECT_EQ(at.defaultOutputFolder, folder + "/");
  // The test of writability leaves nothing behind.
  EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(SettingsLocation, RootFolderGetsNoSecondSeparator) {
  EXPECT_EQ(LocateSettings("/").programFolder, "/");
}

class EnvironmentOverride {
 public:
  EnvironmentOverride(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, hadOld_ = true;
    ::setenv(name, value.c_str(), 1);
  }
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

TEST(SettingsLocation, ReadOnlyProgramFolderSendsThemToTheUsersFolders) {
  testing::ReadOnlyFolder program;
  if (!program.Lock()) GTEST_SKIP() << program.Reason();
  ASSERT_FALSE(FolderIsWritable(program.Path()));
  QTemporaryDir home;
  const std::string h = home.path().toStdString();
  EnvironmentOverride homeVar("HOME", h);
  EnvironmentOverride config("XDG_CONFIG_HOME", h + "/.config");
  const SettingsLocation at = LocateSettings(program.Path());
  EXPECT_EQ(at.programFolder, program.Path() + "/");
  EXPECT_EQ(at.settingsFile, h + "/.config/tovrex/TOVREX.INI");
  EXPECT_EQ(at.defaultOutputFolder, h + "/Pictures/");
  EXPECT_TRUE(QDir(QString::fromStdString(h + "/.config/tovrex")).exists());
}

}  // namespace
}  // namespace tovrex
