/*
 * Opens and ends camera sessions over a fake serial port and compares the frames written, as hex
 * text, with the expected bytes. A test may install a responder that decides which writes are
 * answered; it then calls StartCameraSession or one of the EndSession functions on the link and
 * reads back the port's writes and the time passed on the manual clock. The responder must be set
 * before the call, since a write without one gets no answer. The last tests turn link result codes
 * into the message box the user sees.
 */
#include "camera/session.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "camera/commands.h"
#include "support/counting_event_pump.h"
#include "support/fake_serial_port.h"
#include "support/manual_clock.h"
#include "support/scripted_messages.h"

namespace tovrex {
namespace {

// The frames of a full opening in order, so that the first n entries are what is written when step
// n fails. The byte before the closing C1 brings the sum of the bytes after C0 to a multiple of
// 256 (85 + 7B = 100 hex), so changing a byte means changing that one too.
const std::vector<std::string> kSessionFrames = {
    "C0 85 7B C1",
    "C0 00 02 0B 00 00 F3 C1",
    "C0 22 01 01 53 4F 4E 59 20 20 20 20 20 4D 4B 59 2D 31 30 30 31 20 20 20 20 20 20 20 20 20 "
    "31 2E 30 30 34 C1",
    "C0 44 02 02 2F 50 49 43 5F 4D 44 00 BD C1",
    "C0 66 03 02 95 C1",
};

class SessionTest : public ::testing::Test {
 protected:
  std::vector<std::string> Written() const {
    std::vector<std::string> out;
    for (const Bytes& w : port.Writes()) out.push_back(HexText(w));
    return out;
  }
  void AnswerEverything() {
    port.SetResponder([](const Bytes&, testing::FakeSerialPort& p) {
      p.Deliver(testing::CameraReplyFrame({0x00}));
    });
  }
  double Elapsed() { return testing::InSeconds(clock.MonotonicNow() - start); }

  // Members are constructed in this order: the port needs the clock, the link needs all three, and
  // start is read last, so Elapsed() counts from a finished fixture.
  testing::ManualClock clock;
  testing::FakeSerialPort port{clock};
  testing::CountingEventPump pump;
  CameraLink link{port, pump, clock};
  const MonotonicTime start = clock.MonotonicNow();
};

TEST_F(SessionTest, OpeningSequenceGoesOutByteForByte) {
  AnswerEverything();
  // Leftover sequence position from an earlier session is rewound by the reset.
  link.SendCommand(cmdGetStatus(), std::chrono::seconds(1));
  // The status command above has already written a frame; the comparison starts behind it.
  const std::size_t before = port.Writes().size();
  EXPECT_EQ(StartCameraSession(link), ResultOk);
  const std::vector<std::string> all = Written();
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
            kSessionFrames);
}

TEST_F(SessionTest, CameraThatNeverAnswersTimesOutAfterTwoSeconds) {
  EXPECT_EQ(StartCameraSession(link), ResultTimeout);
  // The unanswered reset does not end the opening, the unanswered CloseFile does, so exactly two
  // frames are out.
  EXPECT_EQ(Written(),
            std::vector<std::string>(kSessionFrames.begin(), kSessionFrames.begin() + 2));
  EXPECT_GE(Elapsed(), 2.0);
  EXPECT_LT(Elapsed(), 2.1);
}

struct FailingStep {
  const char* name;
  int step;          // 2 CloseFile .. 5 GetStatus
  bool badChecksum;  // else no answer
  ResultCode expected;
};

void PrintTo(const FailingStep& c, std::ostream* os) { *os << c.name; }

class SessionStepFails : public SessionTest, public ::testing::WithParamInterface<FailingStep> {};

TEST_P(SessionStepFails, FirstFailureEndsTheOpening) {
  const FailingStep& f = GetParam();
  int written = 0;
  port.SetResponder([&](const Bytes&, testing::FakeSerialPort& p) {
    ++written;
    // The count includes the reset, which is write 1; step 2 is therefore CloseFile. With
    // badChecksum false the chosen write gets no reply at all.
    if (written != f.step) {
      p.Deliver(testing::CameraReplyFrame({0x00}));
    } else if (f.badChecksum) {
      p.Deliver(testing::CameraReplyFrameBadChecksum({0x00}));
    }
  });
  EXPECT_EQ(StartCameraSession(link), f.expected);
  // The failing frame itself was sent, and nothing follows it: a failure at step 3 leaves three
  // frames, with no repeat and no closing command.
  EXPECT_EQ(Written(),
            std::vector<std::string>(kSessionFrames.begin(), kSessionFrames.begin() + f.step));
}

INSTANTIATE_TEST_SUITE_P(Camera, SessionStepFails,
                         ::testing::Values(FailingStep{"CloseFileTimesOut", 2, false, 1},
                                           FailingStep{"IdentifyBadChecksum", 3, true, 2},
                                           FailingStep{"SelectPathTimesOut", 4, false, 1},
                                           FailingStep{"GetStatusBadChecksum", 5, true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionTest, UnansweredResetDoesNotStopTheOpening) {
  int written = 0;
  port.SetResponder([&](const Bytes&, testing::FakeSerialPort& p) {
    // The count is raised before the comparison, so only write 1, the reset, stays unanswered.
    if (++written > 1) p.Deliver(testing::CameraReplyFrame({0x00}));
  });
  EXPECT_EQ(StartCameraSession(link), ResultOk);
  EXPECT_EQ(Written(), kSessionFrames);
}

TEST_F(SessionTest, CancelBeforeTheOpeningStopsAtCloseFile) {
  AnswerEverything();
  // The request is made before the opening starts and must survive the reset: the reset's frame
  // still goes out, CloseFile's does not.
  link.RequestCancel();
  EXPECT_EQ(StartCameraSession(link), ResultCancelled);
  EXPECT_EQ(Written(), std::vector<std::string>{"C0 85 7B C1"});
}

struct EndCase {
  const char* name;
  void (*end)(CameraLink&);
  std::vector<std::string> frames;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class SessionEnd : public SessionTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SessionEnd, SendsItsCommandsWhateverTheyReturn) {
  // No answers at all: every command still goes out, one second each.
  GetParam().end(link);
  EXPECT_EQ(Written(), GetParam().frames);
  // Two unanswered commands take 2 seconds, one takes 1. The port stays open afterwards, as the
  // next check shows.
  EXPECT_NEAR(Elapsed(), 1.0 * GetParam().frames.size(), 0.05);
  EXPECT_EQ(port.CloseCalls(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Camera, SessionEnd,
    ::testing::Values(EndCase{"CloseAndDisconnect",
                              EndSessionCloseAndDisconnect,
                              {"C0 00 02 0B 00 00 F3 C1", "C0 22 01 02 DB C1"}},
                      EndCase{"Disconnect", EndSessionDisconnect, {"C0 00 01 02 FD C1"}},
                      EndCase{"CloseFile", EndSessionCloseFile, {"C0 00 02 0B 00 00 F3 C1"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct LinkErrorCase {
  ResultCode code;
  const char* japanese;
  const char* english;
};

void PrintTo(const LinkErrorCase& c, std::ostream* os) { *os << "code " << c.code; }

class LinkError : public ::testing::TestWithParam<LinkErrorCase> {};

TEST_P(LinkError, ShowsE20AndTheTextOfTheCode) {
  // 0 selects Japanese; 1 and 7 both give English, so a number without a language of its own is
  // covered too.
  for (int uiLanguage : {0, 1, 7}) {
    testing::ScriptedMessages messages;
    // The qualified name is needed because the fixture class LinkError hides the function of the
    // same name here.
    ShowError(tovrex::LinkError(GetParam().code), LanguageOf(uiLanguage), messages);
    ASSERT_EQ(messages.Shown().size(), 1u);
    const MessageRequest& box = messages.Shown()[0];
    EXPECT_EQ(box.text, std::string("**E20**\r\n") +
                            (uiLanguage == 0 ? GetParam().japanese : GetParam().english));
    EXPECT_EQ(box.title, "TOVREX");
    EXPECT_EQ(box.icon, MessageIcon::Stop);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
  }
}

// Codes 4, 10 and -7 have no text of their own and share the unknown-error message, which carries
// the number, sign included.
INSTANTIATE_TEST_SUITE_P(
    Camera, LinkError,
    ::testing::Values(LinkErrorCase{1, "タイムアウトエラーです", "Time out."},
                      LinkErrorCase{2, "チェックサムエラーです", "Check-sum error."},
                      LinkErrorCase{3, "ポートエラーです", "Port error."},
                      LinkErrorCase{4, "不明なエラー。コード= 4 です", "Unknown error.code=4"},
                      LinkErrorCase{5, "データ長エラーです", "Invalid data length."},
                      LinkErrorCase{8, "ヘッダ読込みエラー", "Unknown header."},
                      LinkErrorCase{9, "中止ボタンが押されました", "Terminated."},
                      LinkErrorCase{10, "不明なエラー。コード= 10 です", "Unknown error.code=10"},
                      LinkErrorCase{-7, "不明なエラー。コード= -7 です", "Unknown error.code=-7"}));

TEST(LinkErrorOk, SuccessShowsNothing) {
  testing::ScriptedMessages messages;
  ShowError(tovrex::LinkError(ResultOk), Language::English, messages);
  EXPECT_TRUE(messages.Shown().empty());
}

}  // namespace
}  // namespace tovrex
