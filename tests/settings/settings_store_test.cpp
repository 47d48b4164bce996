// Reading TOVREX.INI from disk: defaults and the rewrite when it is missing or
// unreadable, and writing it back.

#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/file_errors.h"
#include "settings/settings_file.h"
#include "support/planted_names.h"
#include "support/read_only_folder.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

// Binary mode keeps each \r\n as it is on disk. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Drops what the file held before. The temporary stream closes at the end of the statement, so the
// text can be read back straight away.
void Put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ends in a slash because names are appended to it directly, and because the folder is also
    // the expected OutputFolder.
    folder_ = dir_.String() + "/";
    path_ = folder_ + "TOVREX.INI";
    defaults_.OutputFolder = folder_;
    defaults_.WindowLeft = 780;
    defaults_.WindowTop = 6675;
  }

  testing::TempFolder dir_{"settings"};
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
  EXPECT_EQ(read.settings.JpegOutput, PictureFormat::Jpeg);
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
  // Both texts have all seven lines. The first fails on its first item, 70000, the second on its
  // fourth, `yes`; a single bad item is enough to reject the file. Each round's Put replaces the
  // defaults written by the round before.
  for (const char* text :
       {"70000\r\n2\r\n1\r\n1\r\n1\r\n/a\r\n1 2\r\n", "1\r\n2\r\n1\r\nyes\r\n1\r\n/a\r\n1 2\r\n"}) {
    Put(path_, text);
    const SettingsReadOutcome read = ReadSettings(path_, defaults_);
    EXPECT_TRUE(read.defaultsUsed) << text;
    EXPECT_EQ(Slurp(path_), FormatSettingsFile(defaults_)) << text;
  }
}

TEST_F(SettingsStore, ReadableFileIsLeftAsItIs) {
  // Written without the blanks FormatSettingsFile puts around numbers and with a comma in the
  // window line, so any rewrite would change the bytes and fail the last check. The fifth item, 7,
  // is read as Camera.
  const std::string text = "1\r\n1\r\n5\r\n2\r\n7\r\n/a\r\n100,200\r\n";
  Put(path_, text);
  const SettingsReadOutcome read = ReadSettings(path_, defaults_);
  EXPECT_FALSE(read.defaultsUsed);
  EXPECT_EQ(read.settings.UiLanguage, 5);
  EXPECT_EQ(read.settings.HtmlOption, 2);
  EXPECT_EQ(read.settings.JpegOutput, PictureFormat::Camera);
  EXPECT_EQ(read.settings.WindowLeft, 100);
  EXPECT_EQ(Slurp(path_), text);
}

TEST_F(SettingsStore, LanguageFiveIsWrittenBackUnchanged) {
  Put(path_, " 1 \r\n 2 \r\n 5 \r\n 1 \r\n 1 \r\n/a\r\n 1  2 \r\n");
  const SettingsReadOutcome read = ReadSettings(path_, defaults_);
  ASSERT_TRUE(WriteSettings(path_, read.settings).ok);
  // Each of the first three lines is five bytes long, as in " 1 \r\n", so 15 bytes end just after
  // the language.
  EXPECT_EQ(Slurp(path_).substr(0, 15), " 1 \r\n 2 \r\n 5 \r\n");
}

TEST_F(SettingsStore, WriteReplacesTheWholeFileAndLeavesNothingBeside) {
  // Far longer than real settings, so old text left behind the new would show up in the
  // comparison.
  Put(path_, std::string(5000, 'x'));
  Settings s = defaults_;
  s.PortNumber = 2;
  ASSERT_TRUE(WriteSettings(path_, s).ok);
  EXPECT_EQ(Slurp(path_), FormatSettingsFile(s));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_)) ++entries;
  // Only TOVREX.INI may remain; a temporary file still there would make it two.
  EXPECT_EQ(entries, 1u);
}

// What a write stopped by a kill leaves beside the file is gone at the next
// start (read) or write; nothing of anyone else's is touched.
TEST_F(SettingsStore, LeftoversOfAKilledWriteAreRemovedAtStartAndAtWrite) {
  for (const bool atStart : {true, false}) {
    SCOPED_TRACE(atStart ? "start" : "write");
    const std::string temporary = folder_ + TemporaryNameOf("TOVREX.INI");
    const std::string other = folder_ + TemporaryNameOf("DSCINDEX.new");
    Put(path_, FormatSettingsFile(defaults_));
    Put(temporary, " 1 \r\n 2");
    Put(path_ + ".new", " 1 \r\n");
    Put(other, "another program's");
    Put(folder_ + "TOVREX.INI.old", "mine");
    if (atStart) {
      // The file holds valid settings, so reading has no reason to rewrite it. The leftovers must
      // go through the read itself, not as a side effect of a write.
      EXPECT_FALSE(ReadSettings(path_, defaults_).defaultsUsed);
    } else {
      ASSERT_TRUE(WriteSettings(path_, defaults_));
    }
    // Vectors are compared in order, so the names must come in just this sequence.
    EXPECT_EQ(testing::NamesIn(folder_),
              (std::vector<std::string>{NameOf(other), "TOVREX.INI", "TOVREX.INI.old"}));
    // Removes the other program's file so that the second round starts without it. TOVREX.INI.old
    // may stay, as Put overwrites it.
    std::filesystem::remove(other);
  }
}

// Something planted as TOVREX.INI: a link is read as the file it leads to,
// but the settings are written in its place, never through it; a FIFO, a
// device or a folder is a file that cannot be read (defaults), and nothing
// waits for it.
class PlantedSettings : public SettingsStore,
                        public ::testing::WithParamInterface<testing::Planted> {};

TEST_P(PlantedSettings, AreReadThroughALinkAndNeverWrittenThroughOne) {
  using testing::Planted;
  testing::VictimFolder elsewhere;
  ASSERT_TRUE(testing::Plant(GetParam(), path_, elsewhere.Victim()));
  Settings theirs = defaults_;
  // The port tells whose settings are seen: 1 is the default, 4 comes from the file behind the
  // link, and 2 is what this test writes.
  theirs.PortNumber = 4;
  // Done for this kind only; the other victims keep what was planted, which VictimUntouched checks
  // later.
  if (GetParam() == Planted::LinkToFile) Put(elsewhere.Victim(), FormatSettingsFile(theirs));
  const SettingsReadOutcome read = ReadSettings(path_, defaults_);
  if (GetParam() == Planted::LinkToFile) {
    EXPECT_FALSE(read.defaultsUsed);
    EXPECT_EQ(read.settings.PortNumber, 4);
  } else {
    EXPECT_TRUE(read.defaultsUsed);
    // The defaults can take the place of each planted kind but a folder, so the rewrite must fail
    // for that one alone.
    EXPECT_EQ(read.written.ok, GetParam() != Planted::Folder) << read.written.detail;
  }
  Settings mine = defaults_;
  mine.PortNumber = 2;
  const FileResult written = WriteSettings(path_, mine);
  if (GetParam() == Planted::Folder) {
    EXPECT_EQ(written.failureNumber, FailBadFileMode);
    EXPECT_EQ(written.path, path_);
  } else {
    ASSERT_TRUE(written) << written.detail;
    EXPECT_TRUE(testing::IsRegularFile(path_));
    EXPECT_EQ(Slurp(path_), FormatSettingsFile(mine));
  }
  if (GetParam() == Planted::LinkToFile) {
    // This victim was given new text above, so it is compared with that text instead of its
    // planted state.
    EXPECT_EQ(Slurp(elsewhere.Victim()), FormatSettingsFile(theirs));
  } else {
    EXPECT_TRUE(testing::VictimUntouched(GetParam(), elsewhere.Victim()));
  }
  // Holds after the refused write to a folder as well: a failure must leave no temporary file
  // beside it.
  EXPECT_EQ(testing::NamesIn(folder_), std::vector<std::string>{"TOVREX.INI"});
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedSettings, ::testing::ValuesIn(testing::kPlantedKinds),
                         [](const auto& info) { return testing::PlantedName(info.param); });

// Has a suite name of its own because GoogleTest does not allow TEST and TEST_F to share a suite,
// and this test needs no SettingsStore fixture.
TEST(SettingsStoreReadOnly, UnwritableFolderReportsTheFailureAndStillGivesDefaults) {
  testing::ReadOnlyFolder folder;
  if (!folder.Lock()) GTEST_SKIP() << folder.Reason();
  Settings defaults;
  defaults.OutputFolder = folder.Path() + "/";
  const SettingsReadOutcome read = ReadSettings(folder.Path() + "/TOVREX.INI", defaults);
  EXPECT_TRUE(read.defaultsUsed);
  // Reading and rewriting are reported apart: the caller gets usable defaults even though they
  // could not be saved.
  EXPECT_FALSE(read.written.ok);
  EXPECT_EQ(read.written.failureNumber, FailPermissionDenied);
  EXPECT_EQ(read.settings.OutputFolder, defaults.OutputFolder);
}

}  // namespace
}  // namespace tovrex
