// Opening a camera session with the camera emulator over a pseudo-terminal,
// through the real serial port.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "camera/session.h"
#include "support/emulator_link.h"
#include "support/scripted_messages.h"

namespace tovrex {
namespace {

// The five frames of a session start: reset, close, identify, path and status. The byte before the
// final C1 brings the sum of all bytes after C0 to a multiple of 256, as in 66 + 03 + 02 + 95 =
// 100 hex.
const std::vector<std::string> kSessionFrames = {
    "C0 85 7B C1",
    "C0 00 02 0B 00 00 F3 C1",
    "C0 22 01 01 53 4F 4E 59 20 20 20 20 20 4D 4B 59 2D 31 30 30 31 20 20 20 20 20 20 20 20 20 "
    "31 2E 30 30 34 C1",
    "C0 44 02 02 2F 50 49 43 5F 4D 44 00 BD C1",
    "C0 66 03 02 95 C1",
};

// Seconds of real time: these tests run through a real port, so no manual clock can stand in.
double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class SessionExchange : public ::testing::TestWithParam<int> {};

TEST_P(SessionExchange, OpeningSequenceGoesOutByteForByte) {
  const int speedIndex = GetParam();
  const char* speeds[] = {"9600", "19200", "38400"};
  // The same index picks the emulator's speed and the speed of the link, so both ends agree.
  testing::EmulatorLink camera({"--pictures", "2", "--speed", speeds[speedIndex]}, speedIndex);
  ASSERT_TRUE(camera.Opened()) << camera.OpenResult().detail;
  EXPECT_EQ(StartCameraSession(camera.Link()), ResultOk);
  // The emulator records frames on its own side, so the test waits for all five before it compares
  // the list.
  ASSERT_TRUE(camera.Emulator().WaitForHostFrames(5));
  EXPECT_EQ(camera.Emulator().HostFrames(), kSessionFrames);
  EXPECT_TRUE(camera.Emulator().MalformedFrames().empty());
}

INSTANTIATE_TEST_SUITE_P(AtEveryLineRate, SessionExchange, ::testing::Values(0, 1, 2));

TEST(SessionExchangeFaults, CameraThatNeverAnswersTimesOutAfterAboutTwoSeconds) {
  testing::EmulatorLink camera({"--pictures", "1", "--no-answer"});
  ASSERT_TRUE(camera.Opened()) << camera.OpenResult().detail;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(StartCameraSession(camera.Link()), ResultTimeout);
  const double waited = Since(start);
  // The reset and the close after it each wait their second, which makes the lower bound 2.0. The
  // upper bound leaves room for a slow machine.
  EXPECT_GE(waited, 2.0);
  EXPECT_LT(waited, 3.5);
  ASSERT_TRUE(camera.Emulator().WaitForHostFrames(2));
  // The unanswered reset does not stop the start, but the unanswered close does: the identify
  // frame is not sent.
  EXPECT_EQ(camera.Emulator().HostFrames(),
            std::vector<std::string>(kSessionFrames.begin(), kSessionFrames.begin() + 2));
}

TEST(SessionExchangeFaults, BadChecksumOnIdentifyIsReportedAtOnce) {
  testing::EmulatorLink camera({"--pictures", "1", "--bad-checksum=identify"});
  ASSERT_TRUE(camera.Opened()) << camera.OpenResult().detail;
  const auto start = std::chrono::steady_clock::now();
  const ResultCode result = StartCameraSession(camera.Link());
  EXPECT_EQ(result, ResultChecksum);
  // Each step has one second; a wait for a time-out would show here.
  EXPECT_LT(Since(start), 0.9);
  ASSERT_TRUE(camera.Emulator().WaitForHostFrames(3));
  // Identify is the third frame. Its bad reply ends the start, so path and status are not sent.
  EXPECT_EQ(camera.Emulator().HostFrames().size(), 3u);

  testing::ScriptedMessages messages;
  ShowError(LinkError(result), Language::Japanese, messages);
  ShowError(LinkError(result), Language::English, messages);
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"**E20**\r\nチェックサムエラーです",
                                                        "**E20**\r\nCheck-sum error."}));
}

TEST(SessionExchangeFaults, EchoingLineIsAPortError) {
  testing::EmulatorLink camera({"--pictures", "1", "--echo=close"});
  ASSERT_TRUE(camera.Opened()) << camera.OpenResult().detail;
  // A close frame that comes back as an echo gives its own result, distinct from a time-out.
  EXPECT_EQ(StartCameraSession(camera.Link()), ResultPortError);
}

TEST(SessionExchangeFaults, SessionEndReachesTheCamera) {
  testing::EmulatorLink camera({"--pictures", "1", "--exit-on-disconnect"});
  ASSERT_TRUE(camera.Opened()) << camera.OpenResult().detail;
  ASSERT_EQ(StartCameraSession(camera.Link()), ResultOk);
  EndSessionCloseAndDisconnect(camera.Link());
  // The emulator was told to exit on a disconnect, so its ending shows that the frame arrived.
  EXPECT_EQ(camera.Emulator().WaitForExit(), 0);
  const std::vector<std::string> frames = camera.Emulator().HostFrames();
  // Five frames of the start, then the close and the disconnect.
  ASSERT_EQ(frames.size(), 7u);
  EXPECT_EQ(frames[5], "C0 88 02 0B 00 00 6B C1");
  EXPECT_EQ(frames[6], "C0 AA 01 02 53 C1");
}

}  // namespace
}  // namespace tovrex
