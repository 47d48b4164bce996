// Reading TOVREX.INI from disk: defaults and the rewrite when it is missing or
// unreadable, and writing it back.

#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/file_errors.h"
#include "settings/settings_file.h"
#include "support/read_only_folder.h"

namespace tovrex {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    folder_ = dir_.path().toStdString() + "/";
    path_ = folder_ + "TOVREX.INI";
    defaults_.OutputFolder = folder_;
    defaults_.WindowLeft = 780;
    defaults_.WindowTop = 6675;
  }

  QTemporaryDir dir_;
  std::string folder_;
  std::string path_;
  Settings defaults_;
};

TEST_F(SettingsStore, MissingFileGivesDefaultsAndIsWrittenWithThem) {
  const SettingsReadOutcome read = ReadSettings(path_, defaults_);
  EXPECT_TRUE(read.defaultsUsed);
  EXPECT_TRUE(read.written.ok);
  EXPECT_EQ(read.settings.PortNumber, 1);
  EXPECT_EQ(read.settings.SpeedIndex, 2);
  EXPECT_EQ(read.settings.UiLanguage, 1);
  EXPECT_EQ(read.settings.HtmlOption, 1);
  EXPECT_EQ(read.settings.JpegOutput, 1);
  EXPECT_EQ(read.settings.OutputFolder, folder_);
  EXPECT_EQ(Slurp(path_),
            " 1 \r\n 2 \r\n 1 \r\n 1 \r\n 1 \r\n" + folder_ + "\r\n 780           6675 \r\n");
}

TEST_F(SettingsStore, FourLineFileGivesDefaultsForAllAndIsRewrittenWithSeven) {
  // The four that were read (port 3, speed 0, Japanese, no HTML) are dropped too.
  Put(path_, " 3 \r\n 0 \r\n 0 \r\n 0 \r\n");
  const SettingsReadOutcome read = ReadSettings(path_, defaults_);
  EXPECT_TRUE(read.defaultsUsed);
  EXPECT_EQ(read.settings.PortNumber, 1);
  EXPECT_EQ(read.settings.SpeedIndex, 2);
  EXPECT_EQ(read.settings.UiLanguage, 1);
  EXPECT_EQ(read.settings.HtmlOption, 1);
  EXPECT_EQ(Slurp(path_), FormatSettingsFile(defaults_));
}

TEST_F(SettingsStore, UnreadableItemsGiveDefaults) {
  for (const char* text :
       {"70000\r\n2\r\n1\r\n1\r\n1\r\n/a\r\n1 2\r\n", "1\r\n2\r\n1\r\nyes\r\n1\r\n/a\r\n1 2\r\n"}) {
    Put(path_, text);
    const SettingsReadOutcome read = ReadSettings(path_, defaults_);
    EXPECT_TRUE(read.defaultsUsed) << text;
    EXPECT_EQ(Slurp(path_), FormatSettingsFile(defaults_)) << text;
  }
}

TEST_F(SettingsStore, ReadableFileIsLeftAsItIs) {
  const std::string text = "1\r\n1\r\n5\r\n2\r\n7\r\n/a\r\n100,200\r\n";
  Put(path_, text);
  const SettingsReadOutcome read = ReadSettings(path_, defaults_);
  EXPECT_FALSE(read.defaultsUsed);
  EXPECT_EQ(read.settings.UiLanguage, 5);
  EXPECT_EQ(read.settings.HtmlOption, 2);
  EXPECT_EQ(read.settings.JpegOutput, 7);
  EXPECT_EQ(read.settings.WindowLeft, 100);
  EXPECT_EQ(Slurp(path_), text);
}

TEST_F(SettingsStore, LanguageFiveIsWrittenBackUnchanged) {
  Put(path_, " 1 \r\n 2 \r\n 5 \r\n 1 \r\n 1 \r\n/a\r\n 1  2 \r\n");
  const SettingsReadOutcome read = ReadSettings(path_, defaults_);
  ASSERT_TRUE(WriteSettings(path_, read.settings).ok);
  EXPECT_EQ(Slurp(path_).substr(0, 15), " 1 \r\n 2 \r\n 5 \r\n");
}

TEST_F(SettingsStore, WriteReplacesTheWholeFileAndLeavesNothingBeside) {
  Put(path_, std::string(5000, 'x'));
  Settings s = defaults_;
  s.PortNumber = 2;
  ASSERT_TRUE(WriteSettings(path_, s).ok);
  EXPECT_EQ(Slurp(path_), FormatSettingsFile(s));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_)) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST(SettingsStoreReadOnly, UnwritableFolderReportsTheFailureAndStillGivesDefaults) {
  testing::ReadOnlyFolder folder;
  if (!folder.Lock()) GTEST_SKIP() << folder.Reason();
  Settings defaults;
  defaults.OutputFolder = folder.Path() + "/";
  const SettingsReadOutcome read = ReadSettings(folder.Path() + "/TOVREX.INI", defaults);
  EXPECT_TRUE(read.defaultsUsed);
  EXPECT_FALSE(read.written.ok);
  EXPECT_EQ(read.written.failureNumber, FailPermissionDenied);
  EXPECT_EQ(read.settings.OutputFolder, defaults.OutputFolder);
}

}  // namespace
}  // namespace tovrex
