// The listing against the emulator over a pseudo-terminal.
#include "integration/emulator_transfer_fixture.h"

namespace tovrex::integration {
namespace {

class ListingEmulatorTest : public EmulatorTransfer {};

// Checks both sides of the limit: of 200 records, cell 109 is filled and cell 110 stays empty,
// with no message shown for the records left out.
TEST_F(ListingEmulatorTest, DirectoryOfTwoHundredRecordsListsOneHundredAndNine) {
  Start({"--pictures", "200", "--picture-size", "1500"});
  TransferWindowAdapter& m = Make(1);
  m.Load();
  ASSERT_EQ(m.ListingResult(), ResultOk);
  for (int k = 1; k <= 109; ++k) ASSERT_TRUE(m.CellAt(CellNumber(k)).Shown()) << k;
  EXPECT_FALSE(m.CellAt(CellNumber(110)).Shown());
  EXPECT_EQ(table[CellNumber(109)].number, 109);
  EXPECT_EQ(table[CellNumber(110)].number, kNoPicture);
  EXPECT_EQ(table[CellNumber(109)].FileSize(), 1500);
  EXPECT_TRUE(messages.Shown().empty());
}

// The records start at 1056, so offset 1392 is the 22nd (1056 + 21 x 16), picture 28. Its first 8
// bytes end the seventh block and its last 8 begin the eighth.
TEST_F(ListingEmulatorTest, RecordStraddlingTwoBlocksIsReadWhole) {
  // Blocks of 200 bytes: the record at directory offset 1392 spans the border
  // at 1400, and so do many others.
  Start({"--pictures", "30", "--numbers",
         "3,1,4,15,9,2,6,5,35,8,97,93,23,84,62,64,33,83,27,95,0,28,86,19,71,69,39,37,51,99",
         "--max-block", "200"});
  TransferWindowAdapter& m = Make(1);
  m.Load();
  ASSERT_EQ(m.ListingResult(), ResultOk);
  // The same order as in --numbers: the listing keeps the order of the directory and does not
  // sort.
  const int expected[] = {3,  1,  4,  15, 9,  2, 6,  5,  35, 8,  97, 93, 23, 84, 62,
                          64, 33, 83, 27, 95, 0, 28, 86, 19, 71, 69, 39, 37, 51, 99};
  for (int k = 1; k <= 30; ++k) EXPECT_EQ(table[CellNumber(k)].number, expected[k - 1]) << k;
  EXPECT_TRUE(m.CellAt(CellNumber(30)).Shown());
  EXPECT_EQ(table[CellNumber(31)].number, kNoPicture);
  // 1056 + 30 x 16 bytes came in eight blocks.
  int directoryReads = 0;
  // Counting stops at the first 02 0F frame, a query for a picture's file, so that only reads made
  // before it are counted. 1536 bytes in blocks of 200 take seven full blocks and one of 136.
  for (const auto& frame : emulator->HostFrames()) {
    if (frame.find(" 02 0F ") != std::string::npos) break;
    if (frame.find(" 02 0C 00 00 00 00 04 00 ") != std::string::npos) ++directoryReads;
  }
  EXPECT_EQ(directoryReads, 8);
}

// The cells close up over the gap: pictures 1, 2 and 4 fill cells 1 to 3, so cell 3 holds number 4
// and cell 4 is empty.
TEST_F(ListingEmulatorTest, MissingFileIsPassedOver) {
  Start({"--pictures", "4", "--missing=3"});
  TransferWindowAdapter& m = Make(1);
  m.Load();
  EXPECT_EQ(m.ListingResult(), ResultOk);
  EXPECT_TRUE(m.CellAt(CellNumber(3)).Shown());
  EXPECT_FALSE(m.CellAt(CellNumber(4)).Shown());
  EXPECT_EQ(m.Pictures()[CellNumber(3)].number, 4);
  EXPECT_FALSE(m.Closed());
  EXPECT_TRUE(messages.Shown().empty());
}

// Together with the next test this fixes the limit: five short replies are tolerated, the sixth
// ends the listing. The five cells listed before it stay shown.
TEST_F(ListingEmulatorTest, SixthShortQueryReplyGivesTen) {
  Start({"--pictures", "8", "--short-query=6"});
  TransferWindowAdapter& m = Make(1);
  m.Load();
  EXPECT_EQ(m.ListingResult(), ResultTooManyShortReplies);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"**E20**\r\nUnknown error.code=10"});
  EXPECT_TRUE(m.CellAt(CellNumber(5)).Shown());
  EXPECT_FALSE(m.CellAt(CellNumber(6)).Shown());
  // The window closes after Disconnect alone.
  EXPECT_TRUE(m.Closed());
  EXPECT_FALSE(port.IsOpen());
  // The assertion is fatal because frames.back() below needs at least one frame.
  ASSERT_TRUE(emulator->WaitForHostFrames(1));
  const auto frames = emulator->HostFrames();
  EXPECT_NE(frames.back().find(" 01 02 "), std::string::npos) << frames.back();
}

// Seven pictures leave room after the fifth short reply, so cell 7 proves that the listing went on
// to the end.
TEST_F(ListingEmulatorTest, FivePassedOverShortRepliesStillListEverything) {
  Start({"--pictures", "7", "--short-query=5"});
  TransferWindowAdapter& m = Make(1);
  m.Load();
  EXPECT_EQ(m.ListingResult(), ResultOk);
  EXPECT_TRUE(m.CellAt(CellNumber(7)).Shown());
}

}  // namespace
}  // namespace tovrex::integration
