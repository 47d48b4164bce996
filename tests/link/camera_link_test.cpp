#include "link/camera_link.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/debug_output.h"
#include "support/counting_event_pump.h"
#include "support/fake_serial_port.h"
#include "support/manual_clock.h"

namespace tovrex {
namespace {

using namespace std::chrono_literals;

const Bytes kGetStatus{0x03, 0x02};

class CameraLinkTest : public ::testing::Test {
 protected:
  double Elapsed() { return testing::InSeconds(clock.MonotonicNow() - start); }

  testing::ManualClock clock;
  testing::FakeSerialPort port{clock};
  testing::CountingEventPump pump;
  CameraLink link{port, pump, clock};
  const MonotonicTime start = clock.MonotonicNow();
};

TEST_F(CameraLinkTest, CorrectReplyIsLeftUnstuffed) {
  port.QueueReply({0xC0, 0x23, 0x41, 0x7D, 0xE0, 0xDC, 0xC1});
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultOk);
  EXPECT_EQ(HexText(link.ReplyFrame()), "C0 23 41 C0 DC C1");
  EXPECT_EQ(HexText(link.ReplyPayload()), "41 C0");
  EXPECT_EQ(link.ReplyByte(1), 0xC0);
  EXPECT_EQ(link.ReplyByte(4), 0xC0);
  EXPECT_EQ(link.ReplyByte(7), -1);
  ASSERT_EQ(port.Writes().size(), 1u);
  EXPECT_EQ(HexText(port.Writes()[0]), "C0 00 03 02 FB C1");
}

TEST_F(CameraLinkTest, ReplyThatArrivesAtOnceCostsNoWait) {
  port.QueueReply(testing::CameraReplyFrame({0x03, 0x02, 0x00}));
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultOk);
  EXPECT_EQ(port.WaitCalls(), 0);
  EXPECT_EQ(Elapsed(), 0.0);
}

// A system that hands the end of a reply over in two pieces a moment apart:
// the second is taken by a look at once, with no events and no wait between.
TEST_F(CameraLinkTest, AReplyHandedOverInPiecesIsTakenWithoutAnotherWait) {
  port.QueueReply(testing::CameraReplyFrame({0x03, 0x02, 0x00}));
  port.SplitNextRead(3);
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultOk);
  EXPECT_EQ(HexText(link.ReplyPayload()), "03 02 00");
  EXPECT_EQ(port.WaitCalls(), 0);
  EXPECT_EQ(pump.Calls(), 0);
}

TEST_F(CameraLinkTest, ReplyInPiecesIsCollected) {
  // Split between an escape and its second byte, and before the end byte.
  port.QueueReplyPieces({{{0xC0, 0x23, 0x41, 0x7D}, 0.05}, {{0xE0, 0xDC}, 0.30}, {{0xC1}, 0.70}});
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultOk);
  EXPECT_EQ(HexText(link.ReplyFrame()), "C0 23 41 C0 DC C1");
  // Woken by the arrival of the last piece, not a slice later.
  EXPECT_NEAR(Elapsed(), 0.70, 1e-9);
}

TEST_F(CameraLinkTest, BadChecksumReturnsAtTheEndByte) {
  std::string debug;
  SetDebugSink([&](std::string_view t) { debug += t; });
  port.QueueReply({0xC0, 0x23, 0x41, 0x7D, 0xE0, 0xDD, 0xC1}, 0.2);
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(10)), ResultChecksum);
  SetDebugSink({});
  EXPECT_NEAR(Elapsed(), 0.2, 1e-9);
  EXPECT_NE(debug.find("チェックサムエラー 計算値 DC : DD 受信値"), std::string::npos) << debug;
}

TEST_F(CameraLinkTest, EchoOfTheRequestIsAPortError) {
  // The line hands back the host's own frame, whose checksum is right.
  port.SetResponder([](const Bytes& written, testing::FakeSerialPort& p) { p.Deliver(written); });
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultPortError);
}

TEST_F(CameraLinkTest, EchoTestLooksOnlyAtStartAndSequenceByte) {
  // Same start and sequence byte as the request, other payload, bad checksum.
  port.QueueReply({0xC0, 0x00, 0x55, 0xC1});
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultPortError);
  // A frame of one byte never matches.
  port.QueueReply({0xC1});
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultChecksum);
}

TEST_F(CameraLinkTest, CompletedFrameTooShortForAChecksumIsAChecksumError) {
  for (const Bytes& reply : {Bytes{0xC1}, Bytes{0xC0, 0xC1}}) {
    port.QueueReply(reply);
    EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(5)), ResultChecksum)
        << HexText(reply);
  }
  EXPECT_LT(Elapsed(), 0.1);
}

TEST_F(CameraLinkTest, UnansweredCommandTimesOutWithTheReplyEmpty) {
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(2)), ResultTimeout);
  EXPECT_TRUE(link.ReplyFrame().empty());
  EXPECT_GE(Elapsed(), 2.0);
  EXPECT_LT(Elapsed(), 2.0 + 0.011);
}

TEST_F(CameraLinkTest, TimeoutKeepsWhatArrived) {
  port.QueueReply({0xC0, 0x23, 0x41}, 0.5);
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultTimeout);
  EXPECT_EQ(HexText(link.ReplyFrame()), "C0 23 41");
}

struct ClampCase {
  int given;
  double used;
};

void PrintTo(const ClampCase& c, std::ostream* os) { *os << "timeout " << c.given; }

class TimeoutClamp : public CameraLinkTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(TimeoutClamp, OutsideOneToSixtyBecomesThree) {
  EXPECT_EQ(ReplyTimeout(std::chrono::seconds(GetParam().given)),
            std::chrono::seconds(static_cast<int>(GetParam().used)));
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(GetParam().given)), ResultTimeout);
  EXPECT_GE(Elapsed(), GetParam().used);
  EXPECT_LT(Elapsed(), GetParam().used + 0.011);
}

INSTANTIATE_TEST_SUITE_P(Link, TimeoutClamp,
                         ::testing::Values(ClampCase{0, 3}, ClampCase{-5, 3}, ClampCase{61, 3},
                                           ClampCase{1, 1}, ClampCase{60, 60}));

TEST_F(CameraLinkTest, DeadlineIsABudgetForTheWholeReply) {
  // A byte every 0.4 s keeps arriving, never an end byte: the arrivals do not
  // move the deadline.
  for (int i = 1; i <= 20; ++i) port.Deliver({0x41}, 0.4 * i);
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(2)), ResultTimeout);
  EXPECT_LT(Elapsed(), 2.0 + 0.011);
}

TEST_F(CameraLinkTest, NoiseAfterTheEndByteRunsIntoTheTimeout) {
  Bytes reply = testing::CameraReplyFrame({0x03, 0x02});
  Append(reply, {0x55, 0xAA, 0x01});
  port.QueueReply(reply);
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultTimeout);
  EXPECT_GE(Elapsed(), 1.0);
}

TEST_F(CameraLinkTest, WaitingNeverSpinsAndPumpsEventsOnEveryPass) {
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultTimeout);
  EXPECT_FALSE(port.SpinDetected());
  EXPECT_EQ(port.LongestWaitAsked(), kEventSlice);
  // One second of event slices, and a pump before each and on the pass that
  // finds the deadline gone.
  const int slices = static_cast<int>(std::chrono::seconds(1) / kEventSlice);
  EXPECT_GE(port.WaitCalls(), slices);
  EXPECT_LE(port.WaitCalls(), slices + 1);
  EXPECT_EQ(pump.Calls(), port.WaitCalls() + 1);
}

TEST_F(CameraLinkTest, LostLineEndsTheWaitAtOnceAsALostLine) {
  port.QueueReply({0xC0, 0x23}, 0.1);
  pump.OnPump([&](int call) {
    if (call == 1) port.DropLine();
  });
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(15)), ResultLineLost);
  EXPECT_LT(Elapsed(), 0.1);
  // The next command is refused by the line and fails the same way.
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(15)), ResultLineLost);
  EXPECT_LT(Elapsed(), 0.1);
  EXPECT_EQ(link.SequenceIndex(), 2);
}

TEST_F(CameraLinkTest, RefusedWriteIsAPortErrorAndUsesUpTheSequenceByte) {
  port.SetWriteFails(true);
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(15)), ResultPortError);
  EXPECT_EQ(link.SequenceIndex(), 1);
  EXPECT_EQ(Elapsed(), 0.0);
}

TEST_F(CameraLinkTest, CancelRequestedSendsNothing) {
  port.QueueReply(testing::CameraReplyFrame({0x01}));
  ASSERT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultOk);
  const Bytes previous = link.ReplyFrame();

  link.RequestCancel();
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultCancelled);
  EXPECT_EQ(port.Writes().size(), 1u);
  EXPECT_FALSE(link.CancelRequested());
  EXPECT_EQ(link.SequenceIndex(), 1);
  EXPECT_EQ(link.ReplyFrame(), previous);

  port.QueueReply(testing::CameraReplyFrame({0x02}));
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultOk);
  ASSERT_EQ(port.Writes().size(), 2u);
  EXPECT_EQ(port.Writes()[1][1], 0x22);
}

TEST_F(CameraLinkTest, CancelDuringAWaitTakesEffectAtTheNextCommand) {
  port.QueueReply(testing::CameraReplyFrame({0x01}), 0.5);
  pump.OnPump([&](int call) {
    if (call == 1) link.RequestCancel();
  });
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultOk);
  EXPECT_NEAR(Elapsed(), 0.5, 1e-9);
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultCancelled);
  EXPECT_EQ(port.Writes().size(), 1u);
}

TEST_F(CameraLinkTest, CommandFromAHandlerDuringAWaitIsRefused) {
  port.QueueReply(testing::CameraReplyFrame({0x01}), 0.3);
  ResultCode nested = ResultOk;
  pump.OnPump([&](int call) {
    if (call != 1) return;
    EXPECT_TRUE(link.Busy());
    link.RequestCancel();
    nested = link.SendCommand({0x01, 0x02}, std::chrono::seconds(1));
    link.SendResetFrame();
  });
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultOk);
  EXPECT_EQ(nested, ResultPortError);
  EXPECT_EQ(port.Writes().size(), 1u);
  EXPECT_EQ(HexText(link.ReplyPayload()), "01");
  EXPECT_EQ(link.SequenceIndex(), 1);
  EXPECT_FALSE(link.Busy());
  // The cancel pressed meanwhile stops the next command.
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultCancelled);
}

// Work deferred to the next write runs right after that write, before the
// reply is waited for, and once.
TEST_F(CameraLinkTest, DeferredWorkRunsRightAfterTheNextWriteBeforeTheReply) {
  port.QueueReply(testing::CameraReplyFrame({0x01}), 0.25);
  std::vector<std::string> seen;
  link.RunAfterNextWrite([&] {
    seen.push_back("writes " + std::to_string(port.Writes().size()) + " at " +
                   std::to_string(Elapsed()) + (link.Busy() ? " busy" : ""));
    link.RunAfterNextWrite([&] { seen.push_back("deferred again"); });
  });
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultOk);
  EXPECT_EQ(seen, std::vector<std::string>{"writes 1 at 0.000000 busy"});
  EXPECT_EQ(HexText(link.ReplyPayload()), "01");
  // Work the deferred work deferred waits for the write after.
  port.QueueReply(testing::CameraReplyFrame({0x02}));
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultOk);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen.back(), "deferred again");
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultTimeout);
  EXPECT_EQ(seen.size(), 2u);
}

// Whatever the next call does, the work has run when it returns: a cancel
// that writes nothing, a refused write, a lost line, a reply waited for
// without a request, the reset frame (before the line is cleared).
struct DeferredCase {
  std::string name;
  std::function<void(CameraLink&, testing::FakeSerialPort&)> next;
  std::size_t writesWhenRun;
};

class DeferredWork : public CameraLinkTest, public ::testing::WithParamInterface<DeferredCase> {};

TEST_P(DeferredWork, HasRunWhenTheNextCallReturns) {
  std::optional<std::size_t> writesWhenRun;
  int discardsWhenRun = -1;
  link.RunAfterNextWrite([&] {
    writesWhenRun = port.Writes().size();
    discardsWhenRun = port.Discards();
  });
  GetParam().next(link, port);
  ASSERT_TRUE(writesWhenRun.has_value());
  EXPECT_EQ(*writesWhenRun, GetParam().writesWhenRun);
  EXPECT_EQ(discardsWhenRun, 0) << "nothing was thrown away before the work ran";
}

void PrintTo(const DeferredCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Link, DeferredWork,
    ::testing::Values(DeferredCase{"Cancel",
                                   [](CameraLink& l, testing::FakeSerialPort&) {
                                     l.RequestCancel();
                                     EXPECT_EQ(l.SendCommand(kGetStatus, std::chrono::seconds(1)),
                                               ResultCancelled);
                                   },
                                   0},
                      DeferredCase{"RefusedWrite",
                                   [](CameraLink& l, testing::FakeSerialPort& p) {
                                     p.SetWriteFails(true);
                                     EXPECT_EQ(l.SendCommand(kGetStatus, std::chrono::seconds(1)),
                                               ResultPortError);
                                   },
                                   0},
                      DeferredCase{"LostLine",
                                   [](CameraLink& l, testing::FakeSerialPort& p) {
                                     p.DropLine();
                                     EXPECT_EQ(l.SendCommand(kGetStatus, std::chrono::seconds(1)),
                                               ResultLineLost);
                                   },
                                   0},
                      DeferredCase{"ReceiveFrame",
                                   [](CameraLink& l, testing::FakeSerialPort& p) {
                                     p.Deliver(testing::CameraReplyFrame({0x01}), 0.1);
                                     EXPECT_EQ(l.ReceiveFrame(std::chrono::seconds(1)), ResultOk);
                                   },
                                   0},
                      DeferredCase{"ResetFrame",
                                   [](CameraLink& l, testing::FakeSerialPort& p) {
                                     l.SendResetFrame();
                                     EXPECT_EQ(p.Writes().size(), 1u);
                                   },
                                   0}),
    [](const ::testing::TestParamInfo<DeferredCase>& info) { return info.param.name; });

TEST_F(CameraLinkTest, NineCommandsAfterAResetCarryTheSequenceInTurn) {
  port.SetResponder([](const Bytes&, testing::FakeSerialPort& p) {
    p.Deliver(testing::CameraReplyFrame({0x00}));
  });
  link.SendCommand(kGetStatus, std::chrono::seconds(1));  // moves the index, undone by the reset
  link.SendResetFrame();
  for (int i = 0; i < 9; ++i)
    ASSERT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultOk);
  std::string sequence;
  for (std::size_t i = 2; i < port.Writes().size(); ++i) {
    sequence += HexText({port.Writes()[i][1]}) + " ";
  }
  EXPECT_EQ(sequence, "00 22 44 66 88 AA CC EE 00 ");
}

TEST_F(CameraLinkTest, TimeoutStillAdvancesTheSequence) {
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultTimeout);
  EXPECT_EQ(link.SequenceIndex(), 1);
  port.QueueReply(testing::CameraReplyFrame({0x00}));
  link.SendCommand(kGetStatus, std::chrono::seconds(1));
  EXPECT_EQ(port.Writes().back()[1], 0x22);
}

TEST_F(CameraLinkTest, InitSequenceRewinds) {
  link.SendCommand(kGetStatus, std::chrono::seconds(1));
  link.SendCommand(kGetStatus, std::chrono::seconds(1));
  link.InitSequence();
  EXPECT_EQ(link.SequenceIndex(), 0);
  EXPECT_EQ(link.SequencePrefix()[7], 0xEE);
}

TEST_F(CameraLinkTest, LateReplyOfAnEarlierCommandIsNotTakenForTheNextReply) {
  // The first reply comes after its time-out, before the second request.
  port.QueueReply(testing::CameraReplyFrame({0xAA}), 1.5);
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultTimeout);
  clock.Advance(std::chrono::seconds(1));
  port.QueueReply(testing::CameraReplyFrame({0xBB}), 0.2);
  EXPECT_EQ(link.SendCommand(kGetStatus, std::chrono::seconds(1)), ResultOk);
  EXPECT_EQ(HexText(link.ReplyPayload()), "BB");
}

// A camera that gives its reply to each request a sequence byte of its own
// (the request's own byte plus `offset`), and answers with `payload`.
void AnswerNumbered(testing::FakeSerialPort& port, std::uint8_t offset) {
  port.SetResponder([offset](const Bytes& written, testing::FakeSerialPort& p) {
    p.Deliver(testing::CameraReplyFrame({0x03, 0x02, 0x00},
                                        static_cast<std::uint8_t>(written[1] + offset)));
  });
}

struct LateCase {
  const char* name;
  // How the late reply and the reply of the next request arrive: one after
  // the other in two reads, or together in one.
  bool together;
};

void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }

class LateReply : public CameraLinkTest, public ::testing::WithParamInterface<LateCase> {
 protected:
  // Eight exchanges with a camera that numbers its replies: every sequence
  // index has been answered once.
  void LearnTheNumbering() {
    AnswerNumbered(port, 0x11);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(link.SendCommand(kGetStatus, 1s), ResultOk);
    port.SetResponder({});
  }
};

TEST_P(LateReply, ReplyNumberedForTheRequestBeforeIsDroppedAndTheWaitGoesOn) {
  LearnTheNumbering();
  // The request of index 0 gets no answer in time; its reply (sequence byte
  // 11) comes while the request of index 1 waits, before the reply to it
  // (sequence byte 33).
  EXPECT_EQ(link.SendCommand(kGetStatus, 1s), ResultTimeout);
  const Bytes late = testing::CameraReplyFrame({0xAA}, 0x11);
  const Bytes mine = testing::CameraReplyFrame({0xBB}, 0x33);
  std::string debug;
  SetDebugSink([&](std::string_view t) { debug += t; });
  if (GetParam().together) {
    Bytes both = late;
    Append(both, mine);
    port.QueueReply(both, 0.05);
  } else {
    port.QueueReplyPieces({{late, 0.05}, {mine, 0.2}});
  }
  EXPECT_EQ(link.SendCommand(kGetStatus, 1s), ResultOk);
  SetDebugSink({});
  EXPECT_EQ(HexText(link.ReplyPayload()), "BB");
  EXPECT_NE(debug.find("late reply dropped: C0 11 AA"), std::string::npos) << debug;
  // Every byte on the line is as before.
  EXPECT_EQ(HexText(port.Writes().back()), "C0 22 03 02 D9 C1");
}

INSTANTIATE_TEST_SUITE_P(Link, LateReply,
                         ::testing::Values(LateCase{"OneAfterTheOther", false},
                                           LateCase{"InOneRead", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraLinkTest, CameraThatDoesNotNumberItsRepliesIsTakenAsItIs) {
  // Every reply carries the same sequence byte: nothing tells a late reply
  // from the one awaited, so the first complete frame is the reply.
  for (int i = 0; i < 8; ++i) {
    port.QueueReply(testing::CameraReplyFrame({0x00}, 0x11));
    ASSERT_EQ(link.SendCommand(kGetStatus, 1s), ResultOk);
  }
  EXPECT_EQ(link.SendCommand(kGetStatus, 1s), ResultTimeout);
  port.QueueReplyPieces({{testing::CameraReplyFrame({0xAA}, 0x11), 0.05},
                         {testing::CameraReplyFrame({0xBB}, 0x11), 0.2}});
  EXPECT_EQ(link.SendCommand(kGetStatus, 1s), ResultOk);
  EXPECT_EQ(HexText(link.ReplyPayload()), "AA");
}

TEST_F(CameraLinkTest, EchoIsAPortErrorEvenWhenItsByteNumbersAnotherReply) {
  // A camera whose reply to each request carries the sequence byte of the
  // next request: the echo of a request must still be told as the echo.
  AnswerNumbered(port, 0x22);
  for (int i = 0; i < 8; ++i) ASSERT_EQ(link.SendCommand(kGetStatus, 1s), ResultOk);
  port.SetResponder([](const Bytes& written, testing::FakeSerialPort& p) { p.Deliver(written); });
  EXPECT_EQ(link.SendCommand(kGetStatus, 1s), ResultPortError);
}

TEST_F(CameraLinkTest, FirstRepliesOfASessionAreNeverDropped) {
  // Before every sequence index has been answered, a reply is taken as it is.
  AnswerNumbered(port, 0x11);
  ASSERT_EQ(link.SendCommand(kGetStatus, 1s), ResultOk);
  ASSERT_EQ(link.SendCommand(kGetStatus, 1s), ResultOk);
  port.SetResponder({});
  port.QueueReply(testing::CameraReplyFrame({0xAA}, 0x11));
  EXPECT_EQ(link.SendCommand(kGetStatus, 1s), ResultOk);
  EXPECT_EQ(HexText(link.ReplyPayload()), "AA");
}

TEST_F(CameraLinkTest, LineIsClearedOfAnEarlierRunsReplyBeforeTheResetFrame) {
  // A block reply of a run that ended mid-exchange is still arriving, a byte
  // every 260 microseconds, with a pause of 20 ms in the middle.
  port.ApplySettings(LineSettings{38400});
  Bytes stale = testing::CameraReplyFrame(Bytes(1031, 0x41));
  double at = 0;
  for (std::size_t i = 0; i < stale.size(); ++i) {
    at += 10.0 / 38400 + (i == 500 ? 0.020 : 0);
    port.Deliver({stale[i]}, at);
  }
  double resetAt = -1;
  port.SetResponder([&](const Bytes& written, testing::FakeSerialPort& p) {
    if (written == Bytes{0xC0, 0x85, 0x7B, 0xC1}) resetAt = Elapsed();
    p.Deliver(testing::CameraReplyFrame({0x85, 0x00}), 0.002);
  });
  link.SendResetFrame();
  // The reset went out after the last of those bytes and a quiet line.
  EXPECT_GE(resetAt, at + testing::InSeconds(kQuietLine) - 1e-9);
  EXPECT_EQ(port.Discards(), 1);
  EXPECT_EQ(HexText(link.ReplyPayload()), "85 00");
  EXPECT_EQ(link.SendCommand(kGetStatus, 1s), ResultOk);
}

TEST_F(CameraLinkTest, QuietLineCostsTheResetOnlyTheQuietSpan) {
  port.ApplySettings(LineSettings{9600});
  double resetAt = -1;
  port.SetResponder([&](const Bytes&, testing::FakeSerialPort& p) {
    resetAt = Elapsed();
    p.Deliver(testing::CameraReplyFrame({0x85, 0x00}));
  });
  link.SendResetFrame();
  EXPECT_NEAR(resetAt, testing::InSeconds(kQuietLine), 1e-9);
}

TEST_F(CameraLinkTest, ResetFrameIgnoresItsAnswerAndTheCancelFlag) {
  link.SendCommand(kGetStatus, std::chrono::seconds(1));
  link.RequestCancel();
  // An echo would be a port error for a command; the reset does not look.
  port.SetResponder([](const Bytes& written, testing::FakeSerialPort& p) { p.Deliver(written); });
  link.SendResetFrame();
  EXPECT_EQ(HexText(port.Writes().back()), "C0 85 7B C1");
  EXPECT_EQ(link.SequenceIndex(), 0);
  EXPECT_TRUE(link.CancelRequested());
}

TEST_F(CameraLinkTest, UnansweredResetWaitsOneSecondAfterAQuietLine) {
  link.SendResetFrame();
  const double quiet = testing::InSeconds(kQuietLine);
  EXPECT_GE(Elapsed(), quiet + 1.0);
  EXPECT_LT(Elapsed(), quiet + 1.011);
}

}  // namespace
}  // namespace tovrex
