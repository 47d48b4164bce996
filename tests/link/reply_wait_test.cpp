// How the link waits for a reply whose length it expects, on a line whose rate
// it knows: it sleeps while the bytes cross the line instead of waking for each
// of them, and still takes the last byte the moment it arrives.
#include <gtest/gtest.h>

#include <ostream>

#include "common/debug_output.h"
#include "link/camera_link.h"
#include "support/counting_event_pump.h"
#include "support/fake_serial_port.h"
#include "support/manual_clock.h"

namespace tovrex {
namespace {

const Bytes kReadBlock{0x02, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00};

// A reply payload of `length` bytes without reserved values, so that its frame
// is `length` + 4 bytes on the line.
Bytes Payload(std::size_t length) {
  Bytes p(length);
  for (std::size_t i = 0; i < length; ++i) p[i] = static_cast<std::uint8_t>(0x20 + i % 64);
  return p;
}

class ReplyWaitTest : public ::testing::Test {
 protected:
  double Elapsed() { return clock.MonotonicSeconds() - start; }
  // The next write is answered by `reply`, one byte at a time as a UART hands
  // them over at `bitsPerSecond` (10 bits a byte), starting `delay` after the
  // ReadBlock request (12 bytes) has crossed the line. Returns when the last
  // byte arrives, counted from now.
  double QueueBytewise(const Bytes& reply, double bitsPerSecond, double delay = 0) {
    std::vector<testing::ReplyPiece> pieces;
    double at = 12 * 10.0 / bitsPerSecond + delay;
    for (std::uint8_t b : reply) {
      at += 10.0 / bitsPerSecond;
      pieces.push_back({{b}, at});
    }
    port.QueueReplyPieces(std::move(pieces));
    return at;
  }
  int WakeUps() const { return port.WaitCalls() + port.ByteCountWaits(); }

  testing::ManualClock clock;
  testing::FakeSerialPort port{clock};
  testing::CountingEventPump pump;
  CameraLink link{port, pump, clock};
  const double start = clock.MonotonicSeconds();
};

struct RateCase {
  int bitsPerSecond;
  const char* settings;
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.bitsPerSecond; }

class FullBlock : public ReplyWaitTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(FullBlock, WakesForSlicesNotBytesAndTakesTheLastByteAtOnce) {
  port.ApplySettings(LineSettings{GetParam().bitsPerSecond});
  const Bytes reply = testing::CameraReplyFrame(Payload(1031));
  ASSERT_EQ(reply.size(), 1035u);
  const double last = QueueBytewise(reply, GetParam().bitsPerSecond);

  EXPECT_EQ(link.SendCommand(kReadBlock, 5, reply.size()), ResultOk);
  EXPECT_EQ(link.ReplyFrame(), reply);
  // No time added behind the end byte.
  EXPECT_NEAR(Elapsed(), last, 1e-9);
  // A wake-up a sleep and a few for the last bytes, where a byte at a time
  // would have been one for each of 1035 bytes.
  const int sleep = kFrameSleepMilliseconds * 1000;
  const int slices = static_cast<int>(last * 1e6 / sleep);
  EXPECT_GE(WakeUps(), slices);
  EXPECT_LE(WakeUps(), slices + 8);
  EXPECT_LE(port.LongestByteCountWait(), sleep);
  // Events are still pumped after every wait, but not between the end byte
  // and the look that completes the frame.
  EXPECT_EQ(pump.Calls(), WakeUps());
}

INSTANTIATE_TEST_SUITE_P(Link, FullBlock,
                         ::testing::Values(RateCase{9600, "9600,N,8,1"},
                                           RateCase{38400, "38400,N,8,1"}),
                         [](const auto& info) { return std::to_string(info.param.bitsPerSecond); });

TEST_F(ReplyWaitTest, WithoutAnExpectedLengthEveryByteIsWaitedFor) {
  port.ApplySettings(LineSettings{38400});
  const Bytes reply = testing::CameraReplyFrame(Payload(96));
  const double last = QueueBytewise(reply, 38400);
  EXPECT_EQ(link.SendCommand(kReadBlock, 5), ResultOk);
  EXPECT_NEAR(Elapsed(), last, 1e-9);
  EXPECT_EQ(port.ByteCountWaits(), 0);
  EXPECT_GE(port.WaitCalls(), static_cast<int>(reply.size()));
}

TEST_F(ReplyWaitTest, WithoutALineRateEveryByteIsWaitedFor) {
  const Bytes reply = testing::CameraReplyFrame(Payload(96));
  QueueBytewise(reply, 38400);
  EXPECT_EQ(link.SendCommand(kReadBlock, 5, reply.size()), ResultOk);
  EXPECT_EQ(port.ByteCountWaits(), 0);
}

TEST_F(ReplyWaitTest, ReplyShorterThanExpectedCostsAtMostOneSleep) {
  // The last block of a file: far less than the 1024 bytes asked for.
  port.ApplySettings(LineSettings{38400});
  const Bytes reply = testing::CameraReplyFrame(Payload(307));
  const double last = QueueBytewise(reply, 38400);
  EXPECT_EQ(link.SendCommand(kReadBlock, 5, 1035), ResultOk);
  EXPECT_EQ(link.ReplyFrame(), reply);
  EXPECT_GE(Elapsed(), last);
  EXPECT_LE(Elapsed(), last + kFrameSleepMilliseconds / 1000.0 + 1e-9);
}

TEST_F(ReplyWaitTest, ShortReplyEndsWithinTheFirstSleep) {
  // The last block of a file whose length nobody knew (the directory's): a
  // reply that ends soon after it has begun costs at most the first sleep.
  port.ApplySettings(LineSettings{38400});
  const Bytes reply = testing::CameraReplyFrame(Payload(55));
  const double last = QueueBytewise(reply, 38400);
  EXPECT_EQ(link.SendCommand(kReadBlock, 5, 1035), ResultOk);
  EXPECT_EQ(link.ReplyFrame(), reply);
  EXPECT_GE(Elapsed(), last);
  EXPECT_LE(Elapsed(), kFirstFrameSleepMilliseconds / 1000.0 + 1e-9);
}

TEST_F(ReplyWaitTest, LineAFewPercentFastIsStillTakenAtItsLastByte) {
  port.ApplySettings(LineSettings{9600});
  const Bytes reply = testing::CameraReplyFrame(Payload(200));
  const double last = QueueBytewise(reply, 9600 * 1.02);
  EXPECT_EQ(link.SendCommand(kReadBlock, 5, reply.size()), ResultOk);
  EXPECT_NEAR(Elapsed(), last, 1e-9);
}

TEST_F(ReplyWaitTest, BurstsOfAFifoAreStillTakenAtTheLastByte) {
  // A UART with a FIFO hands over what it holds once a millisecond; the last
  // bytes of the reply come together, the end byte with them.
  port.ApplySettings(LineSettings{38400});
  const Bytes reply = testing::CameraReplyFrame(Payload(1031));
  const double byte = 10.0 / 38400;
  std::vector<testing::ReplyPiece> pieces;
  Bytes burst;
  double due = 12 * byte + 0.001;
  for (std::size_t i = 0; i < reply.size(); ++i) {
    burst.push_back(reply[i]);
    const double slotEnd = (12 + i + 1) * byte;
    if (i + 1 == reply.size() || (12 + i + 2) * byte > due) {
      pieces.push_back({burst, i + 1 == reply.size() ? slotEnd : due});
      burst.clear();
      due += 0.001;
    }
  }
  const double last = pieces.back().delaySeconds;
  port.QueueReplyPieces(std::move(pieces));
  EXPECT_EQ(link.SendCommand(kReadBlock, 5, reply.size()), ResultOk);
  EXPECT_NEAR(Elapsed(), last, 1e-9);
}

TEST_F(ReplyWaitTest, ReplyThatStartsLateIsStillTakenAtItsLastByte) {
  // The camera thinks a while before it answers; the sleeps assume no more
  // than that the rest could come at the line rate from now on.
  port.ApplySettings(LineSettings{38400});
  const Bytes reply = testing::CameraReplyFrame(Payload(500));
  const double last = QueueBytewise(reply, 38400, 0.250);
  EXPECT_EQ(link.SendCommand(kReadBlock, 5, reply.size()), ResultOk);
  EXPECT_NEAR(Elapsed(), last, 1e-9);
}

TEST_F(ReplyWaitTest, LongRequestIsSleptThroughAndTheReplyTakenAtItsLastByte) {
  // The identification crosses the line first (40 bytes, 42 ms at 9600
  // bit/s); the camera answers at once.
  port.ApplySettings(LineSettings{9600});
  Bytes identify{0x01, 0x01};
  identify.resize(32, 0x20);
  const Bytes reply = testing::CameraReplyFrame({0x01, 0x01, 0x00});
  const double last = QueueBytewise(reply, 9600, (40 - 12) * 10.0 / 9600);
  EXPECT_EQ(link.SendCommand(identify, 1, 7), ResultOk);
  EXPECT_NEAR(Elapsed(), last, 1e-9);
  // Sleeps while the request and the reply cross, then the last bytes one by
  // one.
  EXPECT_LE(WakeUps(), 8);
}

TEST_F(ReplyWaitTest, LineFasterThanItsRateIsNotSleptFor) {
  // A peer on a pseudo-terminal that answers at once: the settings say
  // 38400 bit/s, the bytes come much faster.
  port.ApplySettings(LineSettings{38400});
  port.SetResponder([](const Bytes&, testing::FakeSerialPort& p) {
    p.Deliver(testing::CameraReplyFrame(Payload(1031)), 0.001);
  });
  EXPECT_EQ(link.SendCommand(kReadBlock, 5, 1035), ResultOk);
  const double first = Elapsed();
  EXPECT_EQ(port.ByteCountWaits(), 1);
  EXPECT_EQ(link.SendCommand(kReadBlock, 5, 1035), ResultOk);
  EXPECT_EQ(port.ByteCountWaits(), 1);
  EXPECT_NEAR(Elapsed() - first, 0.001, 1e-9);
  // A new rate is trusted again until it too is seen to be exceeded.
  port.ApplySettings(LineSettings{9600});
  EXPECT_EQ(link.SendCommand(kReadBlock, 5, 1035), ResultOk);
  EXPECT_EQ(port.ByteCountWaits(), 2);
}

TEST_F(ReplyWaitTest, SilentCameraCostsNoMoreWakeUpsThanWithoutAnExpectedLength) {
  // A short reply expected, none coming: after one sleep, waits that wake at
  // the first byte, ten milliseconds each.
  port.ApplySettings(LineSettings{38400});
  EXPECT_EQ(link.SendCommand({0x03, 0x02}, 1, 7), ResultTimeout);
  EXPECT_LE(WakeUps(), 1000 / kWaitSliceMilliseconds + 2);
  EXPECT_LE(port.ByteCountWaits(), 1);
}

TEST_F(ReplyWaitTest, ReplyThatStallsIsWaitedForByteByByteUntilItFlowsAgain) {
  port.ApplySettings(LineSettings{38400});
  const Bytes reply = testing::CameraReplyFrame(Payload(1031));
  const double byte = 10.0 / 38400;
  // Half the reply, a pause of half a second, the other half.
  std::vector<testing::ReplyPiece> pieces;
  double at = 12 * byte;
  for (std::size_t i = 0; i < reply.size(); ++i) {
    at += byte + (i == 500 ? 0.5 : 0);
    pieces.push_back({{reply[i]}, at});
  }
  port.QueueReplyPieces(std::move(pieces));
  EXPECT_EQ(link.SendCommand(kReadBlock, 5, reply.size()), ResultOk);
  EXPECT_NEAR(Elapsed(), at, 1e-9);
  // The pause costs waits of ten milliseconds, not a sleep every few bytes.
  EXPECT_LE(WakeUps(), 2 * static_cast<int>(0.55 * 1000 / kFrameSleepMilliseconds) +
                           500 / kWaitSliceMilliseconds + 16);
}

TEST_F(ReplyWaitTest, ExpectedReplyThatNeverComesTimesOutOnTime) {
  port.ApplySettings(LineSettings{38400});
  EXPECT_EQ(link.SendCommand(kReadBlock, 2, 1035), ResultTimeout);
  EXPECT_GE(Elapsed(), 2.0);
  EXPECT_LT(Elapsed(), 2.0 + kFrameSleepMilliseconds / 1000.0 + 0.001);
  EXPECT_FALSE(port.SpinDetected());
}

struct FloodCase {
  const char* name;
  std::size_t bytes;
  std::size_t piece;  // 0: all at once
  std::size_t expected;
};

void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }

class Flood : public ReplyWaitTest, public ::testing::WithParamInterface<FloodCase> {};

TEST_P(Flood, ReplyPastTheBoundEndsWithTheDataLengthResult) {
  const FloodCase& c = GetParam();
  port.ApplySettings(LineSettings{38400});
  const Bytes flood(c.bytes, 0x41);  // no end byte ever
  if (c.piece == 0) {
    port.QueueReply(flood);
  } else {
    std::vector<testing::ReplyPiece> pieces;
    for (std::size_t at = 0; at < flood.size(); at += c.piece) {
      pieces.push_back(
          {Bytes(flood.begin() + static_cast<std::ptrdiff_t>(at),
                 flood.begin() + static_cast<std::ptrdiff_t>(std::min(flood.size(), at + c.piece))),
           static_cast<double>(at) * 10 / 38400});
    }
    port.QueueReplyPieces(std::move(pieces));
  }
  EXPECT_EQ(link.SendCommand(kReadBlock, 15, c.expected), ResultLength);
  EXPECT_EQ(link.ReplyFrame().size(), kMaxReplyLength);
  // Ended by the bound, not by the 15-second deadline.
  EXPECT_LT(Elapsed(), static_cast<double>(kMaxReplyLength) * 10 / 38400 + 0.1);

  // Once the flood is over, what is left of it is dropped before the next
  // request.
  clock.AdvanceTo(start + static_cast<double>(c.bytes) * 10 / 38400 + 1);
  port.QueueReply(testing::CameraReplyFrame({0x03, 0x02, 0x00}), 10);
  EXPECT_EQ(link.SendCommand({0x03, 0x02}, 15), ResultOk);
  EXPECT_EQ(HexText(link.ReplyPayload()), "03 02 00");
}

INSTANTIATE_TEST_SUITE_P(Link, Flood,
                         ::testing::Values(FloodCase{"AtOnce", 200000, 0, 1035},
                                           FloodCase{"InPieces", 6000, 32, 1035},
                                           FloodCase{"UnknownLength", 6000, 100, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplyWaitTest, ReplyOfTheLongestEscapedBlockIsTaken) {
  // A whole 1024-byte block of reserved values, every one escaped on the line.
  Bytes payload{0x02, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00};
  payload.resize(7 + 1024, 0x7D);
  const Bytes reply = testing::CameraReplyFrame(payload);
  ASSERT_GT(reply.size(), 2000u);
  port.QueueReply(reply);
  EXPECT_EQ(link.SendCommand(kReadBlock, 5, 1035), ResultOk);
  EXPECT_EQ(link.ReplyPayload(), payload);
}

TEST_F(ReplyWaitTest, FrameTraceIsWrittenWhenTheDebugOutputIsOn) {
  std::string debug;
  SetDebugSink([&](std::string_view t) { debug += t; });
  port.QueueReply(testing::CameraReplyFrame({0x03, 0x02, 0x00}));
  EXPECT_EQ(link.SendCommand({0x03, 0x02}, 1), ResultOk);
  SetDebugSink({});
  EXPECT_NE(debug.find("> C0 00 03 02 FB C1\n"), std::string::npos) << debug;
  EXPECT_NE(debug.find("< C0 11 03 02 00 EA C1\n"), std::string::npos) << debug;
}

}  // namespace
}  // namespace tovrex
