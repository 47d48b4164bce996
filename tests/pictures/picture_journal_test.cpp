/*
 * Checks the picture journal at two levels. As text, records go through FormatJournal and come
 * back through ParseJournal under one fixed key, and altered texts must be refused. As a file,
 * WriteJournal, ReadJournal, DropFromJournal and ClearJournal work on a temporary folder, where
 * the journal file itself is the state carried from one call to the next. The sample records come
 * from ARecord and APairRecord, and ExpectSame compares what was read with what was written.
 */
#include "pictures/picture_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/file_errors.h"
#include "platform/journal_key.h"
#include "support/planted_names.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

// A record's text comes from the camera: any byte may be in it. Record
// `part` carries 19 of the 256 byte values.
PictureRecord RecordWithBytes(int part) {
  PictureRecord record;
  record.number = 7;
  record.shot = Stamp{{97, 5, 23, 14, 7, 41}};
  record.quality = Quality::Standard;
  record.rotation = Rotation::Normal;
  record.shutter = ShutterSpeed::S60;
  // The modulo only matters for the last part: part 0 gives bytes 0 to 18, while part 13 starts at
  // 247, reaches 255 and goes on with 0 to 9.
  for (int i = 0; i < 19; ++i) record.text += static_cast<char>((part * 19 + i) % 256);
  return record;
}

// Digest, sibling and the page and manifest flags keep their defaults here. In the journal text
// the missing digest and sibling show as dashes, and the step line reads "then 1 0". Tests that
// look for these pieces of text depend on the values set below.
JournalRecord ARecord() {
  JournalRecord r;
  r.picture = "75NE07K-1.jpg";
  r.record = RecordWithBytes(0);
  r.identity.device = 2049;
  r.identity.inode = 1234567;
  r.identity.size = 50124;
  r.identity.modified = 1700000000123456789;
  r.identity.regular = true;
  return r;
}

// Compares the four numbers that a file line of the journal holds. The regular flag is left out
// because it has no place in that line.
void ExpectSameFile(const FileIdentity& a, const FileIdentity& b) {
  EXPECT_EQ(a.device, b.device);
  EXPECT_EQ(a.inode, b.inode);
  EXPECT_EQ(a.size, b.size);
  EXPECT_EQ(a.modified, b.modified);
}

// The sibling's identity is compared only when there is a sibling. Without one the journal holds
// just "sfile -", so there are no numbers to read back.
void ExpectSame(const JournalRecord& a, const JournalRecord& b) {
  EXPECT_EQ(a.picture, b.picture);
  EXPECT_EQ(a.record, b.record);
  ExpectSameFile(a.identity, b.identity);
  EXPECT_EQ(a.digest, b.digest);
  EXPECT_EQ(a.sibling, b.sibling);
  if (!a.sibling.empty()) ExpectSameFile(a.siblingIdentity, b.siblingIdentity);
  EXPECT_EQ(a.siblingDigest, b.siblingDigest);
  EXPECT_EQ(a.html, b.html);
  EXPECT_EQ(a.manifest, b.manifest);
}

// A unit of both formats in a subfolder, with its checksum lines and no page.
JournalRecord APairRecord() {
  JournalRecord r = ARecord();
  r.picture = "1997/05/19970523-140741.jpg";
  r.digest = std::string(64, 'a');
  r.sibling = "1997/05/19970523-140741.pmp";
  r.siblingIdentity = r.identity;
  // Only the inode differs from the picture's identity, so a reader that mixed up the two file
  // lines would be caught by this one number.
  r.siblingIdentity.inode = 1234568;
  r.siblingDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  r.html = false;
  r.manifest = true;
  return r;
}

// Formatting and parsing must be given the same key: a journal checked under a different one is
// refused, as a case further down shows.
const std::string kKey = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";

// Pins the exact text as well as the round trip. A change of form that both FormatJournal and
// ParseJournal followed would pass the round trip, but it would leave journals already on disk
// unreadable.
TEST(PictureJournal, ReadsBackWhatItWrote) {
  JournalRecord second = ARecord();
  second.picture = "75NE07L.jpg";
  const std::string text = FormatJournal({ARecord(), second, APairRecord()}, kKey);
  // Lines end in CR LF, and a dash stands for a missing digest, sibling or sibling file. The
  // information text is in hex, two digits a byte: 39 37 2F 30 35 2F 32 33 is "97/05/23", the
  // start of the shot stamp.
  EXPECT_TRUE(
      text.starts_with("TOVREX picture journal 3\r\npicture 75NE07K-1.jpg\r\n"
                       "file 2049 1234567 50124 1700000000123456789 -\r\nsibling -\r\n"
                       "sfile -\r\ninfo 39372F30352F3233"))
      << text;
  // The step line ends a record, and the picture line right after it begins the next.
  EXPECT_NE(text.find("\r\nthen 1 0\r\npicture 75NE07L.jpg\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nsibling 1997/05/19970523-140741.pmp\r\nsfile 2049 1234568 50124 "
                      "1700000000123456789 0123456789abcdef"),
            std::string::npos);
  const auto read = ParseJournal(text, kKey);
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), 3u);
  ExpectSame((*read)[0], ARecord());
  ExpectSame((*read)[1], second);
  ExpectSame((*read)[2], APairRecord());
  EXPECT_EQ((*read)[2].Files().back().first, "1997/05/19970523-140741.pmp")
      << "the camera file is named last";
  // A journal of no records is still a valid journal: parsing gives an empty list, which differs
  // from the missing value that a refused text gives.
  const auto none = ParseJournal(FormatJournal({}, kKey), kKey);
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
}

TEST(PictureJournal, EveryByteOfTheCamerasTextIsKept) {
  std::vector<JournalRecord> records;
  // Parts 0 to 13 run, since 13 * 19 = 247 is the last start below 256. These 14 records of 19
  // bytes cover all 256 values, among them CR, LF and zero, which would break the line form if
  // they were not written as hex.
  for (int part = 0; part * 19 < 256; ++part) {
    JournalRecord r = ARecord();
    r.picture = "75NE07K-" + std::to_string(part) + ".jpg";
    r.record = RecordWithBytes(part);
    records.push_back(r);
  }
  const auto read = ParseJournal(FormatJournal(records, kKey), kKey);
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) ExpectSame((*read)[i], records[i]);
}

TEST(PictureJournal, APictureWithoutARecordIsKeptSo) {
  JournalRecord r = ARecord();
  // The record is optional: with it gone, the picture's name and file are still journaled, and
  // reading must neither fail nor make up a record.
  r.record.reset();
  const auto read = ParseJournal(FormatJournal({r}, kKey), kKey);
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), 1u);
  EXPECT_FALSE((*read)[0].record);
}

TEST(PictureJournal, AnythingButItsOwnTextIsNoJournal) {
  const std::string good = FormatJournal({ARecord()}, kKey);
  // Replaces the first place where the old text occurs. That text must be in the journal:
  // otherwise find gives npos and replace throws out_of_range.
  const auto with = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // A journal whose lines are changed but checked again under the key: only
  // the lines' own form refuses it.
  const auto rechecked = [&](const std::string& from, const std::string& to) {
    std::string text = with(from, to);
    // The check is the last line and covers all the text before it, the first line included. So
    // the old one is cut off at the last "check " and a new one is made over what remains.
    text = text.substr(0, text.rfind("check "));
    return text + "check " + KeyedCheck(kKey, text) + "\r\n";
  };
  // Each case differs from the good journal in one respect, so a refusal can be put down to it.
  // For example, "three numbers" drops the inode, "a short digest" has 63 digits in place of 64,
  // and turning 39372F into 39372E leaves valid hex but makes "97/" into "97.", which no longer
  // begins a stamp.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"other first line", rechecked("journal 3", "journal 1")},
      {"no last line break", good.substr(0, good.size() - 2)},
      {"no check", good.substr(0, good.rfind("check "))},
      {"another key's check", FormatJournal({ARecord()}, std::string(64, 'A'))},
      {"a line changed, the check not", with("50124 ", "50125 ")},
      {"a line more", rechecked("info ", "picture x.jpg\r\ninfo ")},
      {"LF line ends", rechecked("\r\npicture", "\npicture")},
      {"a path", rechecked("picture 75NE07K-1.jpg", "picture ../75NE07K-1.jpg")},
      {"a parent folder", rechecked("picture 75NE07K-1.jpg", "picture a/../b.jpg")},
      {"an absolute path", rechecked("picture 75NE07K-1.jpg", "picture /tmp/b.jpg")},
      {"an empty part", rechecked("picture 75NE07K-1.jpg", "picture a//b.jpg")},
      {"a hidden folder", rechecked("picture 75NE07K-1.jpg", "picture a/.b/c.jpg")},
      {"four folders deep", rechecked("picture 75NE07K-1.jpg", "picture a/b/c/d/e.jpg")},
      {"a sibling without its file", rechecked("sibling -", "sibling x.pmp")},
      {"a file without its sibling", rechecked("sfile -", "sfile 1 2 3 4 -")},
      {"an upper-case digest", rechecked("50124 1700000000123456789 -",
                                         "50124 1700000000123456789 " + std::string(64, 'A'))},
      {"a short digest", rechecked("50124 1700000000123456789 -",
                                   "50124 1700000000123456789 " + std::string(63, 'a'))},
      {"another step", rechecked("then 1 0", "then 2 0")},
      {"a hidden name", rechecked("picture 75NE07K-1.jpg", "picture .x")},
      {"no name", rechecked("picture 75NE07K-1.jpg", "picture ")},
      {"a negative size", rechecked("50124 ", "-1 ")},
      {"a size with text", rechecked("50124 ", "50124x ")},
      {"three numbers", rechecked("file 2049 1234567 50124 ", "file 2049 50124 ")},
      {"five numbers", rechecked("50124 ", "50124 1 ")},
      {"odd hex", rechecked("info 39", "info 3")},
      {"lower-case hex", rechecked("info 39372F", "info 39372f")},
      {"no information text", rechecked("info 39372F", "info 39372E")},
  };
  for (const auto& [name, text] : cases) {
    EXPECT_FALSE(ParseJournal(text, kKey).has_value()) << name;
  }
  EXPECT_FALSE(ParseJournal(good, "").has_value()) << "no key";
}

// A journal an earlier version left (a picture in the folder itself, its
// page and entry) is still finished by the next run.
TEST(PictureJournal, TheEarlierFormIsStillRead) {
  // The hex is built by hand because FormatJournal writes the newer form. The high half of a byte
  // comes first, so '9' (0x39) becomes "39". The casts to unsigned char keep a byte above 127 from
  // becoming a negative index.
  std::string info;
  for (const char c : InfoText(RecordWithBytes(0))) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    info += kDigits[static_cast<unsigned char>(c) >> 4];
    info += kDigits[static_cast<unsigned char>(c) & 15];
  }
  // This form has no digest, no sibling lines and no step line. The reader has to fill these in: a
  // page is due, no manifest entry is, and there is no sibling.
  std::string text =
      "TOVREX picture journal 2\r\npicture 75NE07K-1.jpg\r\n"
      "file 2049 1234567 50124 1700000000123456789\r\ninfo " +
      info + "\r\n";
  text += "check " + KeyedCheck(kKey, text) + "\r\n";
  const auto read = ParseJournal(text, kKey);
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), 1u);
  const JournalRecord& r = (*read)[0];
  EXPECT_EQ(r.picture, "75NE07K-1.jpg");
  EXPECT_EQ(r.record, RecordWithBytes(0));
  EXPECT_EQ(r.identity.inode, 1234567u);
  EXPECT_TRUE(r.html);
  EXPECT_FALSE(r.manifest);
  EXPECT_TRUE(r.sibling.empty());
  // Its names never had folders.
  std::string folder = "TOVREX picture journal 2\r\npicture a/b.jpg\r\nfile 1 2 3 4\r\ninfo 41\r\n";
  folder += "check " + KeyedCheck(kKey, folder) + "\r\n";
  EXPECT_FALSE(ParseJournal(folder, kKey).has_value());
}

// The temporary folder must be declared before the string, since members are initialised in the
// order of declaration and the string is taken from it.
class JournalFolder : public ::testing::Test {
 protected:
  testing::TempFolder temp{"journal"};
  std::string folder = temp.String();
};

// The steps build on each other: each call finds the journal the one before it left in the folder,
// so their order matters.
TEST_F(JournalFolder, WriteReadDropClear) {
  std::vector<JournalRecord> read;
  // A folder without a journal reads as success with an empty list.
  ASSERT_TRUE(ReadJournal(folder, read));
  EXPECT_TRUE(read.empty());
  ASSERT_TRUE(WriteJournal(folder, ARecord()));
  JournalRecord second = ARecord();
  second.picture = "75NE07L.jpg";
  ASSERT_TRUE(WriteJournal(folder, second));
  // A record of a picture replaces the one it had.
  second.record->text = "another text       ";
  // The new text is padded to 19 characters, the length RecordWithBytes gives. The picture's name
  // is unchanged, so the list must still hold two records afterwards, not three.
  ASSERT_TRUE(WriteJournal(folder, second));
  ASSERT_TRUE(ReadJournal(folder, read));
  ASSERT_EQ(read.size(), 2u);
  ExpectSame(read[0], ARecord());
  ExpectSame(read[1], second);
  // The journal is the only name in the folder, so writing it three times left no helper file
  // behind.
  EXPECT_EQ(testing::NamesIn(folder), std::vector<std::string>{kJournalName});
  struct stat st {};
  ASSERT_EQ(::stat((folder + "/" + kJournalName).c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "nobody else may read or write it";

  ASSERT_TRUE(DropFromJournal(folder, ARecord().picture));
  ASSERT_TRUE(ReadJournal(folder, read));
  ASSERT_EQ(read.size(), 1u);
  ExpectSame(read[0], second);
  ASSERT_TRUE(DropFromJournal(folder, second.picture));
  EXPECT_TRUE(testing::NamesIn(folder).empty()) << "the last record takes the journal with it";
  ASSERT_TRUE(WriteJournal(folder, ARecord()));
  ASSERT_TRUE(ClearJournal(folder));
  EXPECT_TRUE(testing::NamesIn(folder).empty());
  EXPECT_TRUE(ClearJournal(folder)) << "no journal is no failure";
}

// A journal that others may write is not trusted, even with a right check.
TEST_F(JournalFolder, AJournalOthersMayWriteIsNoJournal) {
  ASSERT_TRUE(WriteJournal(folder, ARecord()));
  const std::string path = folder + "/" + kJournalName;
  // Write permission for the group (0620), for others (0602) and for both (0666) is tried
  // separately, so a test of just one of the two bits would fail here.
  for (const mode_t mode : {0620, 0602, 0666}) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    std::vector<JournalRecord> read;
    // Ignoring such a journal counts as success with an empty list, so a caller can't tell it from
    // a folder without a journal by the result alone.
    EXPECT_TRUE(ReadJournal(folder, read));
    EXPECT_TRUE(read.empty()) << std::oct << mode;
  }
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  std::vector<JournalRecord> read;
  ASSERT_TRUE(ReadJournal(folder, read));
  EXPECT_EQ(read.size(), 1u) << "others may read it: it is still ours";
}

TEST_F(JournalFolder, PlantedNamesAreNeitherFollowedForWritingNorWaitedFor) {
  for (const testing::Planted planted : testing::kPlantedKinds) {
    SCOPED_TRACE(testing::PlantedName(planted));
    // Each kind starts from an empty folder, so what the round before planted or wrote can't
    // affect this one.
    fs::remove_all(folder);
    fs::create_directory(folder);
    // The victim lies outside the journal's folder, so a read or write that went through the
    // planted name would show up there.
    testing::VictimFolder elsewhere;
    const std::string path = folder + "/" + kJournalName;
    ASSERT_TRUE(testing::Plant(planted, path, elsewhere.Victim()));
    std::vector<JournalRecord> read;
    // Nothing planted is a journal of ours, and nothing is followed or waited for.
    const FileResult r = ReadJournal(folder, read);
    EXPECT_TRUE(read.empty());
    EXPECT_TRUE(r) << r.detail;
    const FileResult written = WriteJournal(folder, ARecord());
    // Only a folder under the journal's name makes the write fail. The other kinds give way to a
    // regular file, which then reads back as a normal journal.
    EXPECT_EQ(written.ok, planted != testing::Planted::Folder) << written.detail;
    if (written) {
      EXPECT_TRUE(testing::IsRegularFile(path));
      ASSERT_TRUE(ReadJournal(folder, read));
      ASSERT_EQ(read.size(), 1u);
      ExpectSame(read[0], ARecord());
    }
    // This is checked after a failed write too, since a failure could also have touched the victim
    // first.
    EXPECT_TRUE(testing::VictimUntouched(planted, elsewhere.Victim()));
  }
}

}  // namespace
}  // namespace tovrex
