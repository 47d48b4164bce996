/*
 * Runs the picture listing against a scripted camera on a fake serial port, with a clock that the
 * test controls. Each test first loads pictures or faults into the camera, then calls List, which
 * hands the link, the table and the recording observer to FetchPictureList. What happened is read
 * afterwards from the result code, the camera's command log, the table, the observer's lists and
 * the messages shown.
 */
#include "camera/listing.h"

#include <gtest/gtest.h>

#include "support/counting_event_pump.h"
#include "support/errors.h"
#include "support/fake_camera.h"
#include "support/fake_serial_port.h"
#include "support/manual_clock.h"
#include "support/scripted_messages.h"

namespace tovrex {
namespace {

using testing::MakeCameraFile;
using testing::MakeDirectory;

// Keeps the callbacks as lists in the order of their arrival, so a test can compare both which
// cells were reported and in what order.
class RecordingCells final : public ListingObserver {
 public:
  void ListingStarted() override { ++begun; }
  void PictureFound(CellNumber cell, int) override { shown.push_back(cell.Number()); }
  void PictureListed(CellNumber cell) override { listed.push_back(cell.Number()); }
  void PictureMissing(int number) override { missing.push_back(number); }

  int begun = 0;
  std::vector<int> shown;
  std::vector<int> listed;
  std::vector<int> missing;
};

class ListingTest : public ::testing::Test {
 protected:
  // Language 1 gives the English message texts and 0 the Japanese ones. The 15 seconds are the
  // data time-out measured in the time-out test below.
  Error List(int language = 1) {
    ListingContext c{link, table, std::chrono::seconds(15), language, messages, cells};
    return FetchPictureList(c);
  }
  // Commands after the session start (reset, close, identify, path, status).
  std::vector<std::string> AfterSessionStart() const { return camera.CommandsFrom(5); }

  // Members are built in this order: port needs clock, camera needs port, and link needs port,
  // pump and clock. Each must stay below the ones it is made from.
  testing::ManualClock clock;
  testing::FakeSerialPort port{clock};
  testing::FakeCamera camera{port};
  testing::CountingEventPump pump;
  testing::ScriptedMessages messages;
  CameraLink link{port, pump, clock};
  PictureTable table;
  RecordingCells cells;
};

TEST_F(ListingTest, TwoPicturesEachQueriedAndReadOnce) {
  camera.AddPicture(3, MakeCameraFile(5000));
  camera.AddPicture(4, MakeCameraFile(6000));
  ASSERT_EQ(List(), ResultOk);
  const std::vector<std::string> perPicture3 = {"query /PIC_CAM/PIC00000/PSN00003.PMP", "status",
                                                "open /PIC_CAM/PIC00000/PSN00003.PMP", "read 160",
                                                "close"};
  auto c = AfterSessionStart();
  // The directory read (status, open, 1088 bytes in two reads, close) comes first.
  ASSERT_GE(c.size(), 5u);
  // Two directory records of 16 bytes after a header of 1056 make 1088 bytes, so the reads carry
  // 1024 and 64 bytes and the close is the fifth command.
  EXPECT_EQ(c[4], "close");
  c.erase(c.begin(), c.begin() + 5);
  // Five commands for each of the two pictures: exactly ten shows that nothing is asked twice and
  // nothing follows the last close.
  ASSERT_EQ(c.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(c.begin(), c.begin() + 5), perPicture3);
  EXPECT_EQ(c[5], "query /PIC_CAM/PIC00000/PSN00004.PMP");
  EXPECT_EQ(cells.begun, 1);
  EXPECT_EQ(cells.shown, (std::vector<int>{1, 2}));
  EXPECT_EQ(cells.listed, (std::vector<int>{1, 2}));
  // The size counts the whole file, the 124 bytes ahead of the JPEG stream included, so 5000
  // stands for a stream of 4876 bytes.
  EXPECT_EQ(table[CellNumber(1)].FileSize(), 5000);
  EXPECT_EQ(table[CellNumber(2)].FileSize(), 6000);
  EXPECT_EQ(table[CellNumber(2)].Text().substr(0, 18), "97/05/23(14:07:41)");
  // The text ends in the cell number, 2, not in the picture number, 4.
  EXPECT_EQ(table[CellNumber(2)].Text().substr(91), "002");
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(ListingTest, MissingFileIsPassedOverAndTheCellsStayConsecutive) {
  // Directory 1, 2, 3, 4 with no file for 2 (and none for the last, 4).
  for (int n = 1; n <= 4; ++n) camera.AddPicture(n, MakeCameraFile(3000 + n));
  camera.SetMissing(2);
  camera.SetMissing(4);
  ASSERT_EQ(List(), ResultOk);
  EXPECT_EQ(cells.shown, (std::vector<int>{1, 2}));
  EXPECT_EQ(cells.missing, (std::vector<int>{2, 4}));
  EXPECT_EQ(table[CellNumber(1)].number, 1);
  EXPECT_EQ(table[CellNumber(2)].number, 3);
  // Picture 3 moved up into cell 2, so the cells behind it must hold no picture although the
  // directory has four records.
  EXPECT_EQ(table[CellNumber(3)].number, kNoPicture);
  EXPECT_EQ(table[CellNumber(4)].number, kNoPicture);
  // 3003 is the size given to picture 3, which shows that the record moved to cell 2 together with
  // the number.
  EXPECT_EQ(table[CellNumber(2)].FileSize(), 3003);
  EXPECT_EQ(table[CellNumber(2)].Text().substr(91), "002");
  // A missing file costs its query alone: no status or open is sent for it.
  EXPECT_EQ(camera.Commands().back(), "query /PIC_CAM/PIC00000/PSN00004.PMP");
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(ListingTest, FiveShortRepliesArePassedOverTheSixthGivesTen) {
  std::vector<int> numbers;
  for (int n = 1; n <= 8; ++n) {
    camera.AddPicture(n, MakeCameraFile(2000));
    numbers.push_back(n);
  }
  // A short reply to the query does not cost the picture its cell, so all eight are shown.
  camera.SetShortQueries(5);
  EXPECT_EQ(List(), ResultOk);
  EXPECT_EQ(cells.shown.size(), 8u);

  // Counted over the whole listing: the sixth ends it.
  cells.shown.clear();
  // The count starts anew with each listing. If the five from the first run were kept, the first
  // short reply here would end it with no cell shown.
  camera.SetShortQueries(6);
  EXPECT_EQ(List(), ResultTooManyShortReplies);
  EXPECT_EQ(cells.shown.size(), 5u);
  ASSERT_EQ(messages.Shown().size(), 1u);
  // Result 10 has no text of its own, so the message falls back to the bare code.
  EXPECT_EQ(messages.Shown()[0].text, "**E20**\r\nUnknown error.code=10");
  EXPECT_EQ(messages.Shown()[0].icon, MessageIcon::Stop);
}

TEST_F(ListingTest, RecordReadWithoutDataKeepsEarlierEntries) {
  camera.AddPicture(1, MakeCameraFile(3000));
  // The read succeeds but brings no bytes to decode. The listing goes on and the record already in
  // the table stays.
  camera.SetEmptyFirstBlock(true);
  PictureRecord earlier;
  earlier.text = "earlier";
  earlier.fileSize = 1234;
  table[CellNumber(1)].record = earlier;
  ASSERT_EQ(List(), ResultOk);
  EXPECT_EQ(cells.shown.size(), 1u);
  EXPECT_EQ(table[CellNumber(1)].record, earlier);
  EXPECT_EQ(table[CellNumber(1)].FileSize(), 1234);
}

TEST_F(ListingTest, WrongRecordHeaderGivesEightWithItsMessage) {
  Bytes bad = MakeCameraFile(3000);
  bad[4] = 0x11;
  camera.AddPicture(1, MakeCameraFile(3000));
  // A cell is shown before its record is read, so picture 2 counts among the shown cells although
  // its header is wrong.
  camera.AddPicture(2, bad);
  EXPECT_EQ(List(0), ResultHeader);
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].text, "**E20**\r\nヘッダ読込みエラー");
  // Cells shown before the failure stay shown.
  EXPECT_EQ(cells.shown.size(), 2u);
  // The file stays open for the caller's session end.
  EXPECT_EQ(camera.Commands().back(), "read 160");
}

TEST_F(ListingTest, CameraThatStopsAnsweringTimesOutAfterDataTimeout) {
  camera.AddPicture(1, MakeCameraFile(3000));
  camera.AddPicture(2, MakeCameraFile(3000));
  MonotonicTime before{};
  camera.OnCommand([&](const std::string& name, int frame) {
    if (name != "query /PIC_CAM/PIC00000/PSN00002.PMP") return;
    before = clock.MonotonicNow();
    camera.SetSilentFrom(frame);
  });
  EXPECT_EQ(List(), ResultTimeout);
  // Measured from the query that gets no answer, on the manual clock, so the test itself does not
  // wait 15 seconds.
  EXPECT_NEAR(testing::InSeconds(clock.MonotonicNow() - before), 15.0, 0.1);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"**E20**\r\nTime out."});
}

TEST_F(ListingTest, FailedSessionStartIsShown) {
  camera.SetSilentFrom(2);  // the reset is answered, the close after it not
  EXPECT_EQ(List(), ResultTimeout);
  // ListingStarted is held back until the session is open, so a failed start leaves the cells
  // untouched.
  EXPECT_EQ(cells.begun, 0);
  EXPECT_EQ(messages.Shown().size(), 1u);
}

TEST_F(ListingTest, CancelDuringTheListingStopsAtTheNextCommand) {
  for (int n = 1; n <= 3; ++n) camera.AddPicture(n, MakeCameraFile(2000));
  camera.OnCommand([&](const std::string& name, int) {
    if (name == "query /PIC_CAM/PIC00000/PSN00002.PMP") link.RequestCancel();
  });
  // Picture 2 gets no status or open after the cancel, and the cancel is reported in a message
  // like any other failure.
  EXPECT_EQ(List(), ResultCancelled);
  EXPECT_EQ(camera.Commands().back(), "query /PIC_CAM/PIC00000/PSN00002.PMP");
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"**E20**\r\nTerminated."});
}

TEST_F(ListingTest, DirectoryOfTwoHundredListsOneHundredAndNine) {
  std::vector<int> numbers;
  for (int n = 1; n <= 200; ++n) numbers.push_back(n % 256);
  camera.SetDirectory(MakeDirectory(numbers));
  for (int n = 1; n <= 200; ++n) camera.AddPicture(n, MakeCameraFile(500));
  ASSERT_EQ(List(), ResultOk);
  // Asserted first because back() on an empty vector is undefined.
  ASSERT_EQ(cells.shown.size(), 109u);
  EXPECT_EQ(cells.shown.back(), 109);
}

}  // namespace
}  // namespace tovrex
