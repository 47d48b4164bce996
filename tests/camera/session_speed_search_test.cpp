// Finding the camera's speed by the session start, and the message of a
// session start that gets no answer.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "camera/session.h"
#include "camera/speed_search.h"
#include "support/counting_event_pump.h"
#include "support/fake_serial_port.h"
#include "support/manual_clock.h"

namespace tovrex {
namespace {

// Sets up a link whose camera is silent until CameraAt installs a responder, so a test that does
// not call it has a camera that never answers.
class SpeedSearchTest : public ::testing::Test {
 protected:
  // A camera set to `bitsPerSecond`: it answers only frames sent at that rate.
  void CameraAt(int bitsPerSecond) {
    // The port's rate is looked up at each frame, not when the responder is set, so the camera
    // starts to answer as soon as the search reaches its speed.
    port.SetResponder([bitsPerSecond](const Bytes&, testing::FakeSerialPort& p) {
      if (p.BitsPerSecond() == bitsPerSecond) {
        p.Deliver(testing::CameraReplyFrame({0x00, 0x00, 0x00}), 0.004);
      }
    });
  }

  testing::ManualClock clock;
  testing::FakeSerialPort port{clock};
  testing::CountingEventPump pump;
  CameraLink link{port, pump, clock};
};

// speedIndex counts 0 for 9600, 1 for 19200 and 2 for 38400; tried holds such indexes in the order
// of the search.
struct FoundCase {
  int bitsPerSecond;
  int speedIndex;
  std::vector<int> tried;
};

void PrintTo(const FoundCase& c, std::ostream* os) { *os << c.bitsPerSecond; }

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SpeedFound : public SpeedSearchTest, public ::testing::WithParamInterface<FoundCase> {};

TEST_P(SpeedFound, FirstSpeedThatAnswersIsKept) {
  CameraAt(GetParam().bitsPerSecond);
  std::vector<int> told;
  const SpeedSearchResult r = FindCameraSpeed(link, [&](int index) { told.push_back(index); });
  EXPECT_EQ(r.result, ResultOk);
  EXPECT_EQ(r.speedIndex, GetParam().speedIndex);
  EXPECT_EQ(r.tried, GetParam().tried);
  // The callback hears of each speed tried, the successful one included, in the same order as the
  // result lists them.
  EXPECT_EQ(told, GetParam().tried);
  // The port stays at the speed found, the session open (no Disconnect).
  EXPECT_EQ(port.BitsPerSecond(), GetParam().bitsPerSecond);
  // This is the status frame, the last of the five, so the start ran to its end at the speed
  // found.
  EXPECT_EQ(HexText(port.Writes().back()), "C0 66 03 02 95 C1");
  // Each speed that does not answer costs its reset and its CloseFile.
  EXPECT_EQ(port.Writes().size(), 2 * (r.tried.size() - 1) + 5);
}

// The search goes from the fastest speed down. A camera at 9600 costs two failed speeds of two
// frames and one full start of five, nine frames in all.
INSTANTIATE_TEST_SUITE_P(Camera, SpeedFound,
                         ::testing::Values(FoundCase{38400, 2, {2}}, FoundCase{19200, 1, {2, 1}},
                                           FoundCase{9600, 0, {2, 1, 0}}),
                         [](const auto& info) { return std::to_string(info.param.bitsPerSecond); });

TEST_F(SpeedSearchTest, NoSpeedAnswersGivesTheLastResult) {
  const SpeedSearchResult r = FindCameraSpeed(link);
  EXPECT_EQ(r.result, ResultTimeout);
  // No index is valid after a failure; -1 must not be used to pick a speed.
  EXPECT_EQ(r.speedIndex, -1);
  EXPECT_EQ(r.tried, (std::vector<int>{2, 1, 0}));
  // Each speed is set once, and the port is left at the last one tried, not put back to the first.
  EXPECT_EQ(port.AppliedSettings(),
            (std::vector<std::string>{"38400,N,8,1", "19200,N,8,1", "9600,N,8,1"}));
}

TEST_F(SpeedSearchTest, CancelEndsTheSearchAtOnce) {
  pump.OnPump([&](int call) {
    // The first pump call falls into the wait at 38400, so a cancel must end the whole search and
    // not just move it to the next speed.
    if (call == 1) link.RequestCancel();
  });
  const SpeedSearchResult r = FindCameraSpeed(link);
  EXPECT_EQ(r.result, ResultCancelled);
  EXPECT_EQ(r.tried, (std::vector<int>{2}));
}

TEST_F(SpeedSearchTest, LineThatIsGoneEndsTheSearch) {
  port.DropLine();
  const SpeedSearchResult r = FindCameraSpeed(link);
  // Any failure code will do here. What matters is that, unlike silence, a lost line is not tried
  // again at the slower speeds.
  EXPECT_NE(r.result, ResultOk);
  EXPECT_EQ(r.tried, (std::vector<int>{2}));
}

// tried holds the speed indexes already used, and text is the whole message expected, line breaks
// included.
struct MessageCase {
  const char* name;
  int uiLanguage;
  std::vector<int> tried;
  const char* text;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class SessionTimeoutText : public ::testing::TestWithParam<MessageCase> {};

TEST_P(SessionTimeoutText, KeepsTheTimeOutMessageAndNamesDeviceAndSpeeds) {
  const MessageCase& c = GetParam();
  // Builds the error from device and speeds first and turns it into text for the chosen language
  // afterwards.
  EXPECT_EQ(MessageOf(SessionStartTimeout("/dev/ttyUSB0", c.tried), LanguageOf(c.uiLanguage)).text,
            c.text);
}

// The question names the speeds not yet tried, fastest first: after 19200 these are 38400 and
// 9600. An index outside 0 to 2, such as 7, counts as 38400. When all three were tried there is
// nothing left to suggest, and the text turns to the cable and the camera's power.
INSTANTIATE_TEST_SUITE_P(
    Camera, SessionTimeoutText,
    ::testing::Values(
        MessageCase{"At38400",
                    1,
                    {2},
                    "**E20**\r\nTime out.\r\nDevice: /dev/ttyUSB0\r\n"
                    "No answer at 38400 bit/s: is the camera set to 19200 or 9600 bit/s?"},
        MessageCase{"At9600",
                    1,
                    {0},
                    "**E20**\r\nTime out.\r\nDevice: /dev/ttyUSB0\r\n"
                    "No answer at 9600 bit/s: is the camera set to 38400 or 19200 bit/s?"},
        MessageCase{"OtherIndexIs38400",
                    1,
                    {7},
                    "**E20**\r\nTime out.\r\nDevice: /dev/ttyUSB0\r\n"
                    "No answer at 38400 bit/s: is the camera set to 19200 or 9600 bit/s?"},
        MessageCase{"TwoTried",
                    1,
                    {2, 1},
                    "**E20**\r\nTime out.\r\nDevice: /dev/ttyUSB0\r\n"
                    "No answer at 38400 or 19200 bit/s: is the camera set to 9600 bit/s?"},
        MessageCase{"AllTried",
                    1,
                    {2, 1, 0},
                    "**E20**\r\nTime out.\r\nDevice: /dev/ttyUSB0\r\n"
                    "No answer at 38400, 19200 or 9600 bit/s: check the cable and that the "
                    "camera is on."},
        MessageCase{"Japanese",
                    0,
                    {1},
                    "**E20**\r\nタイムアウトエラーです\r\nデバイス: /dev/ttyUSB0\r\n"
                    "19200 bit/s では応答がありません。カメラの速度は 38400 または 9600 bit/s "
                    "ではありませんか。"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrex
