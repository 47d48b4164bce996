// Exchanges with the camera emulator over a pseudo-terminal, through the real
// serial port.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/camera_link.h"
#include "support/emulator_link.h"

namespace tovrex {
namespace {

// The command without its sequence byte, which the link adds. With sequence byte 00 the checksum
// is FB, since 00 + 03 + 02 + FB comes to 100 hex.
const Bytes kGetStatus{0x03, 0x02};

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The sequence byte of each logged host frame ("C0 22 03 02 73 C1" gives "22").
std::vector<std::string> SequenceBytes(const std::vector<std::string>& frames) {
  // Characters 3 and 4 are the second byte of the dump, after "C0 ". A reset frame has no sequence
  // byte and would yield "85", so it must be taken out of the list first.
  std::vector<std::string> out;
  for (const std::string& f : frames) out.push_back(f.substr(3, 2));
  return out;
}

// Each test gets a new fixture, hence a new emulator and a link whose sequence starts at 00.
// link() and emulator() dereference `camera`, so Start must come first.
class ExchangeTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> arguments) {
    camera = std::make_unique<testing::EmulatorLink>(std::move(arguments));
    // A failed ASSERT leaves only Start, not the test that called it.
    ASSERT_TRUE(camera->Opened()) << camera->OpenResult().detail;
  }
  CameraLink& link() { return camera->Link(); }
  EmulatorProcess& emulator() { return camera->Emulator(); }

  std::unique_ptr<testing::EmulatorLink> camera;
};

TEST_F(ExchangeTest, NineCommandsAfterAResetCarryTheSequenceInTurn) {
  Start({"--pictures", "1"});
  link().SendCommand(kGetStatus, std::chrono::seconds(1));
  link().SendResetFrame();
  for (int i = 0; i < 9; ++i)
    ASSERT_EQ(link().SendCommand(kGetStatus, std::chrono::seconds(1)), ResultOk) << i;
  // Eleven frames are one command, the reset and nine commands. The log is filled by another
  // process, so it is waited for before it is read.
  ASSERT_TRUE(emulator().WaitForHostFrames(11));
  std::vector<std::string> frames = emulator().HostFrames();
  ASSERT_EQ(frames.size(), 11u);
  EXPECT_EQ(frames[1], "C0 85 7B C1");
  // Drops the first command and the reset. Of the nine left, the last wraps round to 00 after EE.
  frames.erase(frames.begin(), frames.begin() + 2);
  EXPECT_EQ(SequenceBytes(frames),
            (std::vector<std::string>{"00", "22", "44", "66", "88", "AA", "CC", "EE", "00"}));
  // The camera's reply carries a sequence byte of its own.
  EXPECT_NE(link().ReplyByte(2), 0x00);
}

TEST_F(ExchangeTest, TimeoutStillAdvancesTheSequence) {
  // Only the first status request goes unanswered, so the second can show that the index moved on
  // to 22.
  Start({"--pictures", "1", "--no-answer=status@1"});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(link().SendCommand(kGetStatus, std::chrono::seconds(1)), ResultTimeout);
  EXPECT_GE(Since(start), 1.0);
  EXPECT_EQ(link().SendCommand(kGetStatus, std::chrono::seconds(1)), ResultOk);
  ASSERT_TRUE(emulator().WaitForHostFrames(2));
  EXPECT_EQ(SequenceBytes(emulator().HostFrames()), (std::vector<std::string>{"00", "22"}));
}

TEST_F(ExchangeTest, BadChecksumReturnsWithoutWaitingForTheTimeout) {
  Start({"--pictures", "1", "--bad-checksum=status"});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(link().SendCommand(kGetStatus, std::chrono::seconds(10)), ResultChecksum);
  // Halfway to the 10 s time-out: far enough below it to prove an early return, with room for a
  // slow machine.
  EXPECT_LT(Since(start), 5.0);
}

TEST_F(ExchangeTest, EchoOfTheRequestIsAPortError) {
  Start({"--pictures", "1", "--echo=status"});
  EXPECT_EQ(link().SendCommand(kGetStatus, std::chrono::seconds(2)), ResultPortError);
}

TEST_F(ExchangeTest, CancelWritesNothing) {
  Start({"--pictures", "1"});
  ASSERT_EQ(link().SendCommand(kGetStatus, std::chrono::seconds(1)), ResultOk);
  link().RequestCancel();
  EXPECT_EQ(link().SendCommand(kGetStatus, std::chrono::seconds(1)), ResultCancelled);
  // The index still stands at 1 from the first command: a cancelled one uses up no sequence byte,
  // so the next carries 22.
  EXPECT_EQ(link().SequenceIndex(), 1);
  EXPECT_EQ(link().SendCommand(kGetStatus, std::chrono::seconds(1)), ResultOk);
  ASSERT_TRUE(emulator().WaitForHostFrames(2));
  // Gives a frame wrongly written by the cancelled command time to reach the log, where it would
  // show as a third entry.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(SequenceBytes(emulator().HostFrames()), (std::vector<std::string>{"00", "22"}));
}

TEST_F(ExchangeTest, NoiseAfterTheEndByteRunsIntoTheTimeout) {
  Start({"--pictures", "1", "--noise-after-end=status@1"});
  const auto start = std::chrono::steady_clock::now();
  // The reply itself is whole, but bytes follow its end byte, so the command runs through its full
  // second.
  EXPECT_EQ(link().SendCommand(kGetStatus, std::chrono::seconds(1)), ResultTimeout);
  EXPECT_GE(Since(start), 1.0);
  // The noise left on the line does not spoil the next exchange.
  EXPECT_EQ(link().SendCommand(kGetStatus, std::chrono::seconds(1)), ResultOk);
}

TEST_F(ExchangeTest, LineDroppedInTheMiddleOfAReplyIsALostLine) {
  Start({"--pictures", "1", "--drop-after=3"});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(link().SendCommand(kGetStatus, std::chrono::seconds(15)), ResultLineLost);
  EXPECT_LT(Since(start), 5.0);
  EXPECT_EQ(link().SendCommand(kGetStatus, std::chrono::seconds(15)), ResultLineLost);
  // `start` is not taken anew, so both calls together must stay under 5 s, against 15 s allowed
  // for each.
  EXPECT_LT(Since(start), 5.0);
}

TEST_F(ExchangeTest, CameraThatGoesAwayDuringAWaitEndsIt) {
  Start({"--pictures", "1", "--no-answer"});
  // Stops the emulator while the main thread is blocked in SendCommand, about 300 ms into a wait
  // of up to 15 s.
  std::thread unplug([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    emulator().Stop();
  });
  const auto start = std::chrono::steady_clock::now();
  const ResultCode result = link().SendCommand(kGetStatus, std::chrono::seconds(15));
  // Taken before the join, so that time spent stopping the emulator is not counted as waiting. The
  // checks come after the join, because a std::thread destroyed while joinable ends the program.
  const double waited = Since(start);
  unplug.join();
  EXPECT_EQ(result, ResultLineLost);
  EXPECT_LT(waited, 5.0);
}

}  // namespace
}  // namespace tovrex
