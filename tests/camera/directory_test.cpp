#include "camera/directory.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/counting_event_pump.h"
#include "support/fake_camera.h"
#include "support/fake_serial_port.h"
#include "support/manual_clock.h"

namespace tovrex {
namespace {

using testing::MakeDirectory;

struct CutCase {
  std::string name;
  Bytes directory;
  std::vector<int> listed;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class CutDirectory : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutDirectory, RecordsGivePictureNumbers) {
  testing::CountingEventPump pump;
  const std::vector<int> numbers = CutPictureDirectory(GetParam().directory, pump);
  EXPECT_EQ(numbers, GetParam().listed);
  // The cell after the last picture stays empty.
  EXPECT_LT(numbers.size(), static_cast<std::size_t>(kCellCount));
  EXPECT_EQ(pump.Calls(), static_cast<int>(GetParam().listed.size()));
}

std::vector<int> OneTo(int n) {
  std::vector<int> v;
  for (int i = 1; i <= n; ++i) v.push_back(i % 256);
  return v;
}

Bytes WithTail(Bytes d, std::size_t extra) {
  d.insert(d.end(), extra, 0x09);
  return d;
}

INSTANTIATE_TEST_SUITE_P(
    Directories, CutDirectory,
    ::testing::Values(CutCase{"three", MakeDirectory({5, 6, 9}), {5, 6, 9}},
                      CutCase{"partial_tail", WithTail(MakeDirectory({5, 6}), 15), {5, 6}},
                      CutCase{"header_only", MakeDirectory({}), {}},
                      CutCase{"shorter_than_header", Bytes(1000, 0x01), {}},
                      CutCase{"empty", Bytes{}, {}},
                      CutCase{"two_hundred", MakeDirectory(OneTo(200)), OneTo(109)},
                      CutCase{"picture_zero", MakeDirectory({0, 255}), {0, 255}}),
    [](const auto& info) { return info.param.name; });

TEST(BlockReplies, DataAndLastMark) {
  // C0 seq | 02 0C 00 | 00 00 00 00 | data | checksum C1
  const Bytes last{0xC0, 0x11, 0x02, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0x00, 0xC1};
  EXPECT_TRUE(IsLastBlock(last));
  const auto data = BlockDataOf(last);
  EXPECT_EQ(Bytes(data.begin(), data.end()), (Bytes{0xAA, 0xBB}));

  Bytes more = last;
  more[8] = 0x01;
  EXPECT_FALSE(IsLastBlock(more));

  const Bytes noData{0xC0, 0x11, 0x02, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC1};
  EXPECT_TRUE(BlockDataOf(noData).empty());
  EXPECT_TRUE(IsLastBlock(noData));

  // Too short to hold reply bytes 6 to 9: not the last block, no data.
  const Bytes tooShort{0xC0, 0x11, 0x02, 0x0C, 0x00, 0x00, 0xC1};
  EXPECT_FALSE(IsLastBlock(tooShort));
  EXPECT_TRUE(BlockDataOf(tooShort).empty());
  EXPECT_TRUE(BlockDataOf(Bytes{0xC0, 0xC1}).empty());
}

class ReadDirectoryTest : public ::testing::Test {
 protected:
  testing::ManualClock clock;
  testing::FakeSerialPort port{clock};
  testing::FakeCamera camera{port};
  testing::CountingEventPump pump;
  CameraLink link{port, pump, clock};
  std::vector<int> table;
};

TEST_F(ReadDirectoryTest, CommandsAndRecordStraddlingBlocks) {
  camera.SetDirectory(MakeDirectory(OneTo(40)));
  // 100-byte blocks: records cross block borders all the time.
  camera.SetMaxBlock(100);
  ASSERT_EQ(ReadPictureDirectory(link, std::chrono::seconds(15), table), ResultOk);
  EXPECT_EQ(table, OneTo(40));
  const auto& c = camera.Commands();
  ASSERT_GE(c.size(), 4u);
  EXPECT_EQ(c[0], "status");
  EXPECT_EQ(c[1], "open /PIC_CAM/PIC00000/PIC_INF.PMF");
  EXPECT_EQ(c.back(), "close");
  // 1056 + 640 bytes in blocks of 100: 17 reads, the last carrying 96 bytes.
  EXPECT_EQ(std::count(c.begin(), c.end(), "read 1024"), 17);
  // The directory path has no terminating zero.
  const Bytes& open = port.Writes()[1];
  EXPECT_NE(open[open.size() - 3], 0x00);
}

TEST_F(ReadDirectoryTest, FailureKeepsTheTableAndReturnsTheCode) {
  camera.SetDirectory(MakeDirectory({1, 2, 3}));
  camera.SetMaxBlock(512);
  table = {77};
  camera.SetSilentFrom(4);  // status, open, one read answered; the second read not
  EXPECT_EQ(ReadPictureDirectory(link, std::chrono::seconds(15), table), ResultTimeout);
  EXPECT_EQ(table, std::vector<int>{77});
  EXPECT_EQ(camera.Commands().back(), "read 1024");
}

TEST_F(ReadDirectoryTest, CancelEndsAtTheNextRead) {
  camera.SetDirectory(MakeDirectory(OneTo(100)));
  camera.SetMaxBlock(256);
  camera.OnCommand([&](const std::string& name, int frame) {
    if (name == "read 1024" && frame == 4) link.RequestCancel();
  });
  EXPECT_EQ(ReadPictureDirectory(link, std::chrono::seconds(15), table), ResultCancelled);
  // The second read was the last frame sent.
  EXPECT_EQ(camera.Commands().size(), 4u);
}

TEST_F(ReadDirectoryTest, DirectoryThatNeverEndsFailsWithTheDataLengthResult) {
  // No block ever carries the last-block mark.
  camera.SetDirectory(MakeDirectory(OneTo(20)));
  camera.SetEndlessFiles(true);
  table = {77};
  EXPECT_EQ(ReadPictureDirectory(link, std::chrono::seconds(15), table), ResultLength);
  EXPECT_EQ(table, std::vector<int>{77});
  // The header and 256 records (5152 bytes) is all a directory can hold: the
  // sixth block goes past it. The file stays open for the next session start.
  const auto& c = camera.Commands();
  EXPECT_EQ(std::count(c.begin(), c.end(), "read 1024"), 6);
  EXPECT_EQ(c.back(), "read 1024");
}

class LongDirectory : public ReadDirectoryTest, public ::testing::WithParamInterface<int> {};

TEST_P(LongDirectory, IsReadToItsLastBlockAndListsOneHundredAndNine) {
  camera.SetDirectory(MakeDirectory(OneTo(GetParam())));
  ASSERT_EQ(ReadPictureDirectory(link, std::chrono::seconds(15), table), ResultOk);
  EXPECT_EQ(table, OneTo(109));
  EXPECT_EQ(camera.Commands().back(), "close");
}

INSTANTIATE_TEST_SUITE_P(Directories, LongDirectory, ::testing::Values(110, 200, 256));

}  // namespace
}  // namespace tovrex
