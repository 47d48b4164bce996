// How far a run has come: pictures and bytes done of those chosen, and the
// time left at the rate the line has brought bytes so far, as the run's
// events arrive (with cells that lose or win their room during the run, a
// picture the camera no longer has, and a second attempt at a picture).
#include "transfer/run_progress.h"

#include <gtest/gtest.h>

#include "support/cells.h"
#include "support/manual_clock.h"

namespace tovrex {
namespace {

class RunProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int k = 1; k <= 4; ++k) pictures[CellNumber(k)] = testing::PictureOfSize(4096);
  }
  void Start(std::initializer_list<int> cells) {
    RunPlan plan;
    plan.cells = testing::Cells(cells);
    progress.RunStarted(plan);
  }
  // The picture of `cell` arrives in 1024-byte blocks, one every `seconds`.
  void Copy(int cell, double seconds) {
    progress.PictureStarted(CellNumber(cell));
    progress.OutputNamed(CellNumber(cell), "x.jpg");
    for (std::int64_t got = 1024; got <= 4096; got += 1024) {
      clock.Advance(testing::SecondsOf(seconds));
      progress.BytesDone(CellNumber(cell), got, 4096);
    }
    SavedPicture saved;
    saved.cell = CellNumber(cell);
    progress.PictureSaved(saved);
  }

  PictureTable pictures;
  testing::ManualClock clock;
  RunProgress progress{pictures, clock};
};

TEST_F(RunProgressTest, CountsPicturesAndBytesAndTellsTheTimeLeftFromTheLinesRate) {
  Start({1, 2, 3});
  RunProgressState s = progress.State();
  EXPECT_TRUE(s.running);
  EXPECT_EQ(s.chosen, 3);
  EXPECT_EQ(s.done, 0);
  EXPECT_EQ(s.bytesTotal, 3 * 4096);
  EXPECT_FALSE(s.secondsLeft) << "no rate before the line has brought bytes";

  Copy(1, 0.5);
  s = progress.State();
  EXPECT_EQ(s.done, 1);
  EXPECT_EQ(s.bytesDone, 4096);
  // 3072 bytes in 1.5 s after the first block: 2048 bytes/s, 8192 bytes to go.
  ASSERT_TRUE(s.secondsLeft);
  EXPECT_DOUBLE_EQ(*s.secondsLeft, 4.0);
  EXPECT_DOUBLE_EQ(s.Fraction(), 1.0 / 3);

  // A pause between pictures (the camera's commands) counts in the rate.
  clock.Advance(testing::SecondsOf(1.5));
  progress.PictureStarted(CellNumber(2));
  progress.OutputNamed(CellNumber(2), "y.jpg");
  progress.BytesDone(CellNumber(2), 1024, 4096);
  s = progress.State();
  EXPECT_EQ(s.bytesDone, 4096 + 1024);
  // 4096 bytes in 3 s.
  EXPECT_DOUBLE_EQ(*s.secondsLeft, (3 * 4096 - 5120) / (4096 / 3.0));

  progress.RunEnded(RunSummary{});
  EXPECT_FALSE(progress.State().running);
}

TEST_F(RunProgressTest, ASecondAttemptStartsThePictureAgain) {
  Start({1});
  progress.PictureStarted(CellNumber(1));
  progress.OutputNamed(CellNumber(1), "a.jpg");
  clock.Advance(testing::SecondsOf(1));
  progress.BytesDone(CellNumber(1), 1024, 4096);
  clock.Advance(testing::SecondsOf(1));
  progress.BytesDone(CellNumber(1), 3072, 4096);
  EXPECT_EQ(progress.State().bytesDone, 3072);
  // The length did not match: the picture is read again into a new file.
  progress.OutputNamed(CellNumber(1), "a-1.jpg");
  EXPECT_EQ(progress.State().bytesDone, 0);
  clock.Advance(testing::SecondsOf(1));
  progress.BytesDone(CellNumber(1), 1024, 4096);
  const RunProgressState s = progress.State();
  EXPECT_EQ(s.bytesDone, 1024);
  // Every byte the line brought counts in its rate: 2048 + 1024 in 2 s.
  EXPECT_DOUBLE_EQ(*s.secondsLeft, 3072 / 1536.0);
}

TEST_F(RunProgressTest, CellsThatLoseOrWinTheirRoomLeaveOrJoinTheRun) {
  Start({1, 2});
  Copy(1, 0.1);
  // Cell 2 no longer fits; cell 3, red at the start, fits now.
  progress.PictureSkipped(CellNumber(2), SkipReason::NoRoom);
  Copy(3, 0.1);
  RunProgressState s = progress.State();
  EXPECT_EQ(s.chosen, 2);
  EXPECT_EQ(s.done, 2);
  EXPECT_EQ(s.bytesTotal, 2 * 4096);
  EXPECT_EQ(s.bytesDone, 2 * 4096);
  // A picture the camera no longer has is passed over: done, its bytes too.
  Start({4});
  progress.PictureStarted(CellNumber(4));
  progress.PictureSkipped(CellNumber(4), SkipReason::NotOnCamera);
  s = progress.State();
  EXPECT_EQ(s.done, 1);
  EXPECT_DOUBLE_EQ(s.Fraction(), 1.0);
  // Cells passed over that were never part of the run change nothing.
  progress.PictureSkipped(CellNumber(2), SkipReason::NotChosen);
  EXPECT_EQ(progress.State().chosen, 1);
}

TEST_F(RunProgressTest, EventsOutsideARunChangeNothing) {
  progress.BytesDone(CellNumber(1), 1024, 4096);
  SavedPicture saved;
  saved.cell = CellNumber(1);
  progress.PictureSaved(saved);
  const RunProgressState s = progress.State();
  EXPECT_FALSE(s.running);
  EXPECT_EQ(s.done, 0);
  EXPECT_EQ(s.bytesDone, 0);
  EXPECT_DOUBLE_EQ(s.Fraction(), 0.0);
}

}  // namespace
}  // namespace tovrex
