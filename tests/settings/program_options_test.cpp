/*
 * Checks that program options survive being written and read, and that missing or hand-edited
 * files still give usable values. Each test has a temporary folder, in which the options' path is
 * derived from that of TOVREX.INI. Writing is judged by the exact bytes on disk, reading by the
 * fields that come back.
 */
#include "settings/program_options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "settings/settings_file.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

class ProgramOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = temp.Path();
    path = ProgramOptionsPathBeside((folder / "TOVREX.INI").string());
  }
  // Binary mode keeps each \r\n as it is on disk. A file that cannot be opened reads as an empty
  // string.
  std::string Read() const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testing::TempFolder temp;
  fs::path folder;
  std::string path;
};

TEST_F(ProgramOptionsTest, LiveBesideTheSettingsFileWhichKeepsItsSevenLines) {
  EXPECT_EQ(path, (folder / "tovrex-options.ini").string());
  // No file exists yet, so this shows the default.
  EXPECT_FALSE(ReadProgramOptions(path).exif);
  ProgramOptions options;
  options.exif = true;
  ASSERT_TRUE(WriteProgramOptions(path, options));
  EXPECT_EQ(Read(), "exif=1\r\ngallery=0\r\ncamerafile=0\r\nfilenames=%t\r\n");
  EXPECT_TRUE(ReadProgramOptions(path).exif);
  options.gallery = true;
  ASSERT_TRUE(WriteProgramOptions(path, options));
  EXPECT_EQ(Read(), "exif=1\r\ngallery=1\r\ncamerafile=0\r\nfilenames=%t\r\n");
  EXPECT_TRUE(ReadProgramOptions(path).gallery);
  options.cameraFileToo = true;
  options.namePattern = "%Y/%m/%Y-%m-%d %H.%M.%S";
  ASSERT_TRUE(WriteProgramOptions(path, options));
  EXPECT_EQ(Read(), "exif=1\r\ngallery=1\r\ncamerafile=1\r\nfilenames=%Y/%m/%Y-%m-%d %H.%M.%S\r\n");
  const ProgramOptions read = ReadProgramOptions(path);
  EXPECT_TRUE(read.cameraFileToo);
  EXPECT_EQ(read.namePattern, "%Y/%m/%Y-%m-%d %H.%M.%S");
  // Writing the options must not bring the settings file into being.
  EXPECT_FALSE(fs::exists(folder / "TOVREX.INI"));
}

TEST_F(ProgramOptionsTest, UnknownLinesAreKeptAndBadOnesGiveDefaults) {
  std::ofstream(path, std::ios::binary) << "later=2\nexif=yes\ngallery=true\n\n";
  ProgramOptions options = ReadProgramOptions(path);
  EXPECT_TRUE(options.exif);
  EXPECT_TRUE(options.gallery);
  options.exif = false;
  ASSERT_TRUE(WriteProgramOptions(path, options));
  // Rewriting turns "true" into 1, drops the blank line, ends lines with \r\n and moves the
  // unknown line behind the four known ones.
  EXPECT_EQ(Read(), "exif=0\r\ngallery=1\r\ncamerafile=0\r\nfilenames=%t\r\nlater=2\r\n");
  // A pattern without a value is the copy time's.
  std::ofstream(path, std::ios::binary) << "filenames=\r\ncamerafile=1\r\n";
  EXPECT_EQ(ReadProgramOptions(path).namePattern, "%t");
  EXPECT_TRUE(ReadProgramOptions(path).cameraFileToo);
  // The file has to go first, or no folder could be made under its name.
  fs::remove(path);
  fs::create_directory(path);  // not a file at all
  EXPECT_FALSE(ReadProgramOptions(path).exif);
}

}  // namespace
}  // namespace tovrex
