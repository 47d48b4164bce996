#include "pictures/picture_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/file_errors.h"
#include "support/planted_names.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

JournalRecord ARecord() {
  JournalRecord r;
  r.picture = "75NE07K-1.jpg";
  // A record's text comes from the camera: any byte may be in it.
  for (int i = 0; i < 256; ++i) r.infoText += static_cast<char>(i);
  r.identity.device = 2049;
  r.identity.inode = 1234567;
  r.identity.size = 50124;
  r.identity.modified = 1700000000123456789;
  r.identity.regular = true;
  return r;
}

void ExpectSame(const JournalRecord& a, const JournalRecord& b) {
  EXPECT_EQ(a.picture, b.picture);
  EXPECT_EQ(a.infoText, b.infoText);
  EXPECT_EQ(a.identity.device, b.identity.device);
  EXPECT_EQ(a.identity.inode, b.identity.inode);
  EXPECT_EQ(a.identity.size, b.identity.size);
  EXPECT_EQ(a.identity.modified, b.identity.modified);
}

TEST(PictureJournal, ReadsBackWhatItWrote) {
  const std::string text = FormatJournal(ARecord());
  EXPECT_TRUE(
      text.starts_with("TOVREX picture journal 1\r\npicture 75NE07K-1.jpg\r\n"
                       "file 2049 1234567 50124 1700000000123456789\r\ninfo 000102"));
  const std::optional<JournalRecord> read = ParseJournal(text);
  ASSERT_TRUE(read.has_value());
  ExpectSame(*read, ARecord());
}

TEST(PictureJournal, AnythingButItsOwnTextIsNoJournal) {
  const std::string good = FormatJournal(ARecord());
  const auto with = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::string lowerHex = good.substr(0, good.find("info ")) + "info ab\r\n";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"other first line", with("journal 1", "journal 2")},
      {"no last line break", good.substr(0, good.size() - 2)},
      {"a line more", good + "picture x.jpg\r\n"},
      {"LF line ends", with("\r\npicture", "\npicture")},
      {"a path", with("picture 75NE07K-1.jpg", "picture ../75NE07K-1.jpg")},
      {"a folder", with("picture 75NE07K-1.jpg", "picture a/b.jpg")},
      {"a hidden name", with("picture 75NE07K-1.jpg", "picture .x")},
      {"no name", with("picture 75NE07K-1.jpg", "picture ")},
      {"a negative size", with("50124 ", "-1 ")},
      {"a size with text", with("50124 ", "50124x ")},
      {"three numbers", with("file 2049 1234567 50124 ", "file 2049 50124 ")},
      {"five numbers", with("50124 ", "50124 1 ")},
      {"odd hex", with("info 00", "info 0")},
      {"lower-case hex", lowerHex},
  };
  for (const auto& [name, text] : cases) EXPECT_FALSE(ParseJournal(text).has_value()) << name;
}

class JournalFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/tovrex-journal-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    folder = name;
  }
  void TearDown() override { fs::remove_all(folder); }
  std::string folder;
};

TEST_F(JournalFolder, WriteReadClear) {
  std::optional<JournalRecord> read;
  ASSERT_TRUE(ReadJournal(folder, read));
  EXPECT_FALSE(read.has_value());
  ASSERT_TRUE(WriteJournal(folder, ARecord()));
  JournalRecord second = ARecord();
  second.picture = "75NE07L.jpg";
  ASSERT_TRUE(WriteJournal(folder, second));
  ASSERT_TRUE(ReadJournal(folder, read));
  ASSERT_TRUE(read.has_value());
  ExpectSame(*read, second);
  EXPECT_EQ(testing::NamesIn(folder), std::vector<std::string>{kJournalName});
  ASSERT_TRUE(ClearJournal(folder));
  EXPECT_TRUE(testing::NamesIn(folder).empty());
  EXPECT_TRUE(ClearJournal(folder)) << "no journal is no failure";
}

TEST_F(JournalFolder, PlantedNamesAreNeitherFollowedForWritingNorWaitedFor) {
  for (const testing::Planted planted : testing::kPlantedKinds) {
    SCOPED_TRACE(testing::PlantedName(planted));
    fs::remove_all(folder);
    fs::create_directory(folder);
    testing::VictimFolder elsewhere;
    const std::string path = folder + "/" + kJournalName;
    ASSERT_TRUE(testing::Plant(planted, path, elsewhere.Victim()));
    std::optional<JournalRecord> read;
    const FileResult r = ReadJournal(folder, read);
    EXPECT_FALSE(read.has_value());
    if (planted == testing::Planted::LinkToFile || planted == testing::Planted::LinkToNothing) {
      EXPECT_TRUE(r) << r.detail;
    } else {
      EXPECT_EQ(r.failureNumber, FailBadFileMode);
    }
    const FileResult written = WriteJournal(folder, ARecord());
    EXPECT_EQ(written.ok, planted != testing::Planted::Folder) << written.detail;
    if (written) {
      EXPECT_TRUE(testing::IsRegularFile(path));
      ASSERT_TRUE(ReadJournal(folder, read));
      ASSERT_TRUE(read.has_value());
      ExpectSame(*read, ARecord());
    }
    EXPECT_TRUE(testing::VictimUntouched(planted, elsewhere.Victim()));
  }
}

}  // namespace
}  // namespace tovrex
