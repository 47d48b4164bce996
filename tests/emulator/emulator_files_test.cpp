// The camera's files as the host reads them: the directory file, the picture
// files with their record and JPEG stream, the dump and the folder store.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "emulator/host_line.h"
#include "support/emulator_process.h"
#include "support/temp_folder.h"

namespace tovrex::emulator_test {
namespace {

// Reads files from the emulator and checks their bytes against a known layout, a dump on disk or a
// folder the test has filled. Directory tests read this path and decode the picture numbers from
// its records; picture tests compare downloads with the dumped files and look at the block headers
// for the end mark. The record and JPEG tests work on the dump alone and never open the line. The
// store tests go the other way: they write files first and then start the emulator on them, since
// the folder has to be filled before the process serves it.
constexpr char kDirectory[] = "/PIC_CAM/PIC00000/PIC_INF.PMF";

// A file that cannot be opened gives an empty result, not an error, so callers check the size or
// compare the contents.
Bytes FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Records of 16 bytes follow a 1056-byte header, with the picture number in the fourth byte. A
// tail shorter than a record is skipped, and a file with only the header gives an empty list.
std::vector<int> DirectoryNumbers(const Bytes& directory) {
  std::vector<int> numbers;
  for (std::size_t at = 1056; at + 16 <= directory.size(); at += 16)
    numbers.push_back(directory[at + 3]);
  return numbers;
}

// Needs the seven header bytes of a read reply: 02 0C 00, then four bytes that are all zero on the
// last block only.
bool LastBlockMark(const Bytes& header) {
  return header[3] == 0 && header[4] == 0 && header[5] == 0 && header[6] == 0;
}

// `numbers` lists the expected records in file order, not sorted.
struct DirectoryCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<int> numbers;
};

void PrintTo(const DirectoryCase& c, std::ostream* out) { *out << c.name; }

class EmulatorDirectoryTest : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(EmulatorDirectoryTest, ListsThePictureNumbersInTheFourthByteOfEachRecord) {
  EmulatorProcess emulator(GetParam().arguments);
  HostLine host(emulator.Device());
  host.Reset();
  const auto read = host.ReadFile(kDirectory, false);
  // With no pictures the file is still there and consists of the 1056-byte header.
  EXPECT_EQ(read.data.size(), 1056 + 16 * GetParam().numbers.size());
  EXPECT_EQ(DirectoryNumbers(read.data), GetParam().numbers);
}

// With more records than given numbers, the rest count up from 1: 7, 8, then 1, 2, 3. With fewer
// records than pictures the list is cut. 0 and 255 are the limits of the one-byte number.
INSTANTIATE_TEST_SUITE_P(
    Stores, EmulatorDirectoryTest,
    ::testing::Values(
        DirectoryCase{"Three", {"--pictures", "3"}, {1, 2, 3}},
        DirectoryCase{"Numbers", {"--pictures", "3", "--numbers", "5,6,9"}, {5, 6, 9}},
        DirectoryCase{"NumbersAlone", {"--numbers", "0,255"}, {0, 255}},
        DirectoryCase{"Empty", {}, {}},
        DirectoryCase{"MoreRecordsThanPictures",
                      {"--pictures", "2", "--numbers", "7,8", "--directory-records", "5"},
                      {7, 8, 1, 2, 3}},
        DirectoryCase{"FewerRecords", {"--pictures", "4", "--directory-records", "2"}, {1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EmulatorDirectory, ManyRecordsSpanSeveralBlocksWithTheMarkOnlyOnTheLast) {
  EmulatorProcess emulator({"--pictures", "3", "--directory-records", "200"});
  HostLine host(emulator.Device());
  host.Reset();
  const auto read = host.ReadFile(kDirectory, false);
  ASSERT_EQ(read.data.size(), 1056u + 16 * 200);
  // Four full blocks hold 4096 bytes, which leaves 160 for the fifth.
  ASSERT_EQ(read.headers.size(), 5u);  // 4256 bytes in blocks of 1024
  for (std::size_t i = 0; i + 1 < read.headers.size(); ++i)
    EXPECT_FALSE(LastBlockMark(read.headers[i]));
  EXPECT_TRUE(LastBlockMark(read.headers.back()));
}

TEST(EmulatorPictures, DownloadEqualsTheDumpedCameraFile) {
  testing::TempFolder dump;
  EmulatorProcess emulator({"--pictures", "3", "--picture-size", "5000", "--dump", dump.Path()});
  HostLine host(emulator.Device());
  host.Reset();
  for (int number = 1; number <= 3; ++number) {
    const auto read = host.ReadFile(PicturePath(number), true);
    // The name has five digits: for number 1 the pieces "PSN00", "00" and "1" give PSN00001.PMP.
    const Bytes dumped = FileBytes(
        dump / ("PSN00" + std::string(number < 10 ? "00" : "0") + std::to_string(number) + ".PMP"));
    // Also stops the test when the dump file is missing, which FileBytes returns as empty.
    ASSERT_EQ(dumped.size(), 5000u);
    EXPECT_EQ(read.data, dumped) << number;
    ASSERT_EQ(read.headers.size(), 5u);  // 4 full blocks and the 904-byte last one
    // The first three bytes repeat the read command and a zero; the four after them hold the mark.
    EXPECT_EQ(HexText(Bytes(read.headers[0].begin(), read.headers[0].begin() + 3)), "02 0C 00");
    for (std::size_t i = 0; i + 1 < read.headers.size(); ++i)
      EXPECT_FALSE(LastBlockMark(read.headers[i]));
    EXPECT_TRUE(LastBlockMark(read.headers.back()));
  }
}

TEST(EmulatorPictures, ExactMultipleOfTheBlockEndsWithAFullMarkedBlock) {
  EmulatorProcess emulator({"--pictures", "1", "--picture-size", "4096"});
  HostLine host(emulator.Device());
  host.Reset();
  const auto read = host.ReadFile(PicturePath(1), true);
  EXPECT_EQ(read.data.size(), 4096u);
  // 4096 is exactly four blocks of 1024. The mark must sit on the fourth, with no empty fifth
  // block to carry it.
  ASSERT_EQ(read.headers.size(), 4u);
  EXPECT_TRUE(LastBlockMark(read.headers.back()));
}

TEST(EmulatorPictures, ShortReadReturnsTheFirstBytesAndAReopenStartsAgain) {
  EmulatorProcess emulator({"--pictures", "1"});
  HostLine host(emulator.Device());
  host.Reset();
  const auto first = host.ReadFile(PicturePath(1), true, 160);
  // The last two bytes are the wanted length, high byte first: 00 A0 is 160.
  const Bytes read160 = {0x02, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0};
  host.Command({0x03, 0x02});
  // Opening the picture again must put the read position back to the start; a position kept from
  // the earlier read would return later bytes and fail the comparison below.
  host.Command(Payload({0x02, 0x0A, 0x00, 0x00}, PicturePath(1), {0x00}));
  const Reply reply = ParseReply(host.Command(read160));
  ASSERT_TRUE(reply.well_formed);
  // Seven header bytes come before the data.
  ASSERT_EQ(reply.payload.size(), 7u + 160);
  // 160 bytes are far from the end of a picture of the default 20480 bytes, so the mark may not be
  // set.
  EXPECT_FALSE(LastBlockMark(Bytes(reply.payload.begin(), reply.payload.begin() + 7)));
  EXPECT_EQ(Bytes(reply.payload.begin() + 7, reply.payload.end()),
            Bytes(first.data.begin(), first.data.begin() + 160));
}

TEST(EmulatorPictures, RecordIsValidAndVariesOverThePictures) {
  testing::TempFolder dump;
  EmulatorProcess emulator({"--pictures", "9", "--dump", dump.Path()});
  // The sets collect values over the nine pictures, so the loop checks each record by itself and
  // the lines after it check how much the records differ.
  std::set<int> rotations, qualities, shutters, flashes;
  std::set<Bytes> shots, texts;
  for (int number = 1; number <= 9; ++number) {
    const Bytes file = FileBytes(dump / ("PSN0000" + std::to_string(number) + ".PMP"));
    // Guards the fixed offsets below, which would otherwise read past the end of a missing or
    // short file.
    ASSERT_EQ(file.size(), 20480u);
    EXPECT_EQ(HexText(Bytes(file.begin(), file.begin() + 5)), "10 12 00 09 10");
    // A three-byte length, high byte first. For 20480 bytes it is 20480 - 124 = 20356, stored as
    // 00 4F 84.
    const std::size_t jpeg_length = file[13] << 16 | file[14] << 8 | file[15];
    EXPECT_EQ(jpeg_length + 124, file.size());
    // The JPEG stream begins with its start marker FF D8 right after the 124-byte record and
    // closes with the end marker FF D9 in the file's last two bytes.
    EXPECT_EQ(file[124], 0xFF);
    EXPECT_EQ(file[125], 0xD8);
    EXPECT_EQ(file[file.size() - 2], 0xFF);
    EXPECT_EQ(file[file.size() - 1], 0xD9);
    rotations.insert(file[27]);
    qualities.insert(file[29]);
    shutters.insert(file[103]);
    flashes.insert(file[118]);
    shots.insert(Bytes(file.begin() + 76, file.begin() + 82));
    texts.insert(Bytes(file.begin() + 52, file.begin() + 71));
    // The 19 text bytes must be printable ASCII, 20 to 7E hex.
    for (int i = 52; i < 71; ++i) EXPECT_TRUE(file[i] >= 0x20 && file[i] < 0x7F);
    EXPECT_GE(file[77], 1);  // month
    EXPECT_LE(file[77], 12);
    EXPECT_GE(file[78], 1);  // day
    EXPECT_LE(file[78], 31);
    EXPECT_LE(file[79], 23);
  }
  // Nine pictures must bring up all four rotations and nothing else; the qualities and flash
  // values are pinned the same way.
  EXPECT_EQ(rotations, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(qualities, (std::set<int>{0x08, 0x17, 0x33}));
  // Of nine pictures at most two may share a value here, while shots and texts must all differ.
  EXPECT_GE(shutters.size(), 8u);
  EXPECT_EQ(flashes, (std::set<int>{0, 1}));
  EXPECT_EQ(shots.size(), 9u);
  EXPECT_EQ(texts.size(), 9u);
}

// The JPEG stream after the record must open in an image viewer.
class EmulatorJpegTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(EmulatorJpegTest, StreamDecodes) {
  // The shell returns a non-zero status when the tool is not found, and the test is then skipped
  // rather than failed.
  if (std::system("command -v identify >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "ImageMagick's identify is not installed";
  testing::TempFolder dump;
  EmulatorProcess emulator(
      {"--pictures", "2", "--picture-size", std::to_string(GetParam()), "--dump", dump.Path()});
  for (int number = 1; number <= 2; ++number) {
    // No host connects in this test. The file is read as soon as the process object exists, so the
    // dump must be complete by then.
    const Bytes file = FileBytes(dump / ("PSN0000" + std::to_string(number) + ".PMP"));
    ASSERT_EQ(file.size(), GetParam());
    const std::string jpeg = dump / "picture.jpg";
    // The temporary stream is flushed and closed at the end of this statement, before identify
    // opens the file. Each picture overwrites the one before.
    std::ofstream(jpeg, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()) + 124,
               static_cast<std::streamsize>(file.size() - 124));
    // -regard-warnings turns any complaint of the decoder into a failure.
    const std::string command = "identify -regard-warnings '" + jpeg + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << GetParam() << " bytes, picture " << number;
  }
}

// Around the smallest size, sizes that leave one to three bytes of padding,
// around one comment segment's limit, and the largest pictures a test uses.
INSTANTIATE_TEST_SUITE_P(Sizes, EmulatorJpegTest,
                         ::testing::Values(800, 1001, 1002, 1003, 1004, 20480, 65535 + 2000,
                                           65539 + 2000, 200000, 5 * 1024 * 1024));

TEST(EmulatorPictures, FiveMegabytePictureArrivesWhole) {
  testing::TempFolder dump;
  const std::size_t size = 5 * 1024 * 1024;
  EmulatorProcess emulator(
      {"--pictures", "1", "--picture-size", std::to_string(size), "--dump", dump.Path()});
  HostLine host(emulator.Device());
  host.Reset();
  const auto read = host.ReadFile(PicturePath(1), true);
  EXPECT_EQ(read.data.size(), size);
  // A plain comparison inside EXPECT_TRUE keeps a failure from printing five megabytes twice.
  EXPECT_TRUE(read.data == FileBytes(dump / "PSN00001.PMP"));
}

TEST(EmulatorStore, ServesTheCameraFilesOfAFolder) {
  testing::TempFolder folder;
  // Carries the three reserved bytes C0, C1 and 7D, which must survive escaping, and is far too
  // short for a full record: the store serves the bytes without needing a valid picture.
  const Bytes seven = {0x10, 0x12, 0x00, 0x09, 0x10, 0xC0, 0xC1, 0x7D, 0x01};
  const Bytes forty = Bytes(3000, 0x5A);
  std::ofstream(folder / "PSN00007.PMP", std::ios::binary)
      .write(reinterpret_cast<const char*>(seven.data()), seven.size());
  // The lower-case name must be accepted as picture 40.
  std::ofstream(folder / "psn00040.pmp", std::ios::binary)
      .write(reinterpret_cast<const char*>(forty.data()), forty.size());
  std::ofstream(folder / "notes.txt") << "not a camera file";
  EmulatorProcess emulator({"--store", folder.Path()});
  HostLine host(emulator.Device());
  host.Reset();
  // The text file adds no record, and the two pictures are listed as 7 and 40.
  EXPECT_EQ(DirectoryNumbers(host.ReadFile(kDirectory, false).data), (std::vector<int>{7, 40}));
  EXPECT_EQ(host.ReadFile(PicturePath(7), true).data, seven);
  EXPECT_EQ(host.ReadFile(PicturePath(40), true).data, forty);
  EXPECT_EQ(
      HexText(ParseReply(host.Command(Payload({0x02, 0x0F}, PicturePath(8), {0x00}))).payload),
      "02 0F FE");
}

TEST(EmulatorStore, ServesTheFolderDirectoryFileUnchanged) {
  testing::TempFolder folder;
  // Two records and five odd bytes, 1093 in all. The folder holds no pictures, and the numbers 12
  // and 3 are out of order, so a directory rebuilt from the folder could not match.
  Bytes directory(1056 + 16 * 2 + 5, 0x00);
  directory[1056 + 3] = 12;
  directory[1056 + 16 + 3] = 3;
  std::ofstream(folder / "PIC_INF.PMF", std::ios::binary)
      .write(reinterpret_cast<const char*>(directory.data()), directory.size());
  EmulatorProcess emulator({"--store", folder.Path()});
  HostLine host(emulator.Device());
  host.Reset();
  EXPECT_EQ(host.ReadFile(kDirectory, false).data, directory);
}

}  // namespace
}  // namespace tovrex::emulator_test
