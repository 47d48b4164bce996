// How the link waits for a reply whose length it expects, on a line whose rate
// it knows: it sleeps while the bytes cross the line instead of waking for
// each of them, then waits for the bytes still due as a count (the system
// wakes it once they are all there), and takes the end byte the moment it
// arrives, however the line hands its bytes over.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "common/debug_output.h"
#include "link/camera_link.h"
#include "support/counting_event_pump.h"
#include "support/fake_serial_port.h"
#include "support/manual_clock.h"

namespace tovrex {
namespace {

using namespace std::chrono_literals;

const Bytes kReadBlock{0x02, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00};
constexpr std::size_t kReadBlockRequest = 12;  // the ReadBlock frame on the line

// A reply payload of `length` bytes without reserved values, so that its frame
// is `length` + 4 bytes on the line.
Bytes Payload(std::size_t length) {
  Bytes p(length);
  for (std::size_t i = 0; i < length; ++i) p[i] = static_cast<std::uint8_t>(0x20 + i % 64);
  return p;
}

double ByteTime(double bitsPerSecond) { return 10.0 / bitsPerSecond; }

// How a line hands the bytes of a reply over: the moments at which groups of
// them reach the host, from the end of each byte's slot on the line.
using Delivery = std::function<std::vector<testing::ReplyPiece>(const Bytes&, double rate)>;

// Each byte at the end of its slot (a UART without FIFO), after the request
// of `requestBytes` has crossed the line and `delay` more.
std::vector<testing::ReplyPiece> ByteByByte(const Bytes& reply, double rate,
                                            std::size_t requestBytes = kReadBlockRequest,
                                            double delay = 0) {
  std::vector<testing::ReplyPiece> pieces;
  double at = static_cast<double>(requestBytes) * ByteTime(rate) + delay;
  for (std::uint8_t b : reply) {
    at += ByteTime(rate);
    pieces.push_back({{b}, at});
  }
  return pieces;
}

// A 16550 UART with its FIFO trigger at `trigger` bytes: a group is handed
// over when it is full, the rest when no byte has come for four characters.
Delivery Fifo(std::size_t trigger) {
  return [trigger](const Bytes& reply, double rate) {
    std::vector<testing::ReplyPiece> pieces;
    Bytes group;
    for (std::size_t i = 0; i < reply.size(); ++i) {
      group.push_back(reply[i]);
      const double slotEnd = static_cast<double>(kReadBlockRequest + i + 1) * ByteTime(rate);
      if (group.size() == trigger) {
        pieces.push_back({group, slotEnd});
        group.clear();
      } else if (i + 1 == reply.size()) {
        pieces.push_back({group, slotEnd + 4 * ByteTime(rate)});
      }
    }
    return pieces;
  };
}

// Bursts of `size` bytes, the last one as soon as it is complete.
Delivery Bursts(std::size_t size) {
  return [size](const Bytes& reply, double rate) {
    std::vector<testing::ReplyPiece> pieces;
    for (std::size_t at = 0; at < reply.size(); at += size) {
      const std::size_t end = std::min(reply.size(), at + size);
      pieces.push_back({Bytes(reply.begin() + static_cast<std::ptrdiff_t>(at),
                              reply.begin() + static_cast<std::ptrdiff_t>(end)),
                        static_cast<double>(kReadBlockRequest + end) * ByteTime(rate)});
    }
    return pieces;
  };
}

// A USB adapter: packets of up to 62 bytes, sent when full or at the next
// tick of the latency timer (which every packet restarts, as the emulator's
// adapter line does).
Delivery Usb(double latency) {
  return [latency](const Bytes& reply, double rate) {
    const auto slotEnd = [&](std::size_t k) {
      return static_cast<double>(kReadBlockRequest + k + 1) * ByteTime(rate);
    };
    std::vector<testing::ReplyPiece> pieces;
    double lastPacket = 0;
    for (std::size_t k = 0; k < reply.size();) {
      double tick = lastPacket + latency;
      if (slotEnd(k) >= tick)
        tick += (static_cast<int>((slotEnd(k) - tick) / latency) + 1) * latency;
      const std::size_t first = k;
      while (k < reply.size() && slotEnd(k) < tick && k - first < 62) ++k;
      const double sent = k - first == 62 ? slotEnd(k - 1) : tick;
      pieces.push_back({Bytes(reply.begin() + static_cast<std::ptrdiff_t>(first),
                              reply.begin() + static_cast<std::ptrdiff_t>(k)),
                        sent});
      lastPacket = sent;
    }
    return pieces;
  };
}

class ReplyWaitTest : public ::testing::Test {
 protected:
  double Elapsed() { return testing::InSeconds(clock.MonotonicNow() - start); }
  // The next write is answered by `pieces`; returns when the last arrives.
  double Queue(std::vector<testing::ReplyPiece> pieces) {
    const double last = pieces.empty() ? 0 : pieces.back().delaySeconds;
    port.QueueReplyPieces(std::move(pieces));
    return last;
  }

  // Every time the link let the port wait, one way or the other.
  int WakeUps() const { return port.WaitCalls() + port.Sleeps(); }

  testing::ManualClock clock;
  testing::FakeSerialPort port{clock};
  testing::CountingEventPump pump;
  CameraLink link{port, pump, clock};
  const MonotonicTime start = clock.MonotonicNow();
};

struct LineCase {
  const char* name;
  int bitsPerSecond;
  Delivery delivery;
  std::size_t deliveryBytes;  // the most the line hands over at once
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name << " " << c.bitsPerSecond; }

class EveryLine : public ReplyWaitTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(EveryLine, EndOfEveryBlockIsTakenAsItArrivesWithAWakeUpPerSlice) {
  const LineCase& c = GetParam();
  port.ApplySettings(LineSettings{c.bitsPerSecond});
  const Bytes reply = testing::CameraReplyFrame(Payload(1031));
  ASSERT_EQ(reply.size(), 1035u);
  for (int block = 0; block < 4; ++block) {
    SCOPED_TRACE("block " + std::to_string(block));
    const MonotonicTime begin = clock.MonotonicNow();
    const int wakeUpsBefore = WakeUps();
    const std::size_t countsBefore = port.CountsAsked().size();
    const double last = Queue(c.delivery(reply, c.bitsPerSecond));
    EXPECT_EQ(link.SendCommand(kReadBlock, 5s, reply.size()), ResultOk);
    EXPECT_EQ(link.ReplyFrame(), reply);
    // No time added behind the end byte.
    EXPECT_NEAR(testing::InSeconds(clock.MonotonicNow() - begin), last, 1e-9);
    // A sleep an event slice and one wait for the last bytes, where a byte at
    // a time would have been one for each of 1035 bytes; what the line holds
    // back and hands over at once wakes nothing more.
    const int slices = static_cast<int>(last / testing::InSeconds(kEventSlice));
    EXPECT_LE(WakeUps() - wakeUpsBefore, slices + 3);
    // The wait for the last bytes asked for all of them: they are what is
    // still due when it begins, and the last of them is the end byte.
    ASSERT_GT(port.CountsAsked().size(), countsBefore);
    EXPECT_LE(port.CountsAsked().size() - countsBefore, 2u);
  }
  EXPECT_LE(port.LongestWaitAsked(), kEventSlice);
  EXPECT_LE(port.LongestSleep(), kEventSlice);
  // Events are still pumped after every wait, but not between the end byte
  // and the look that completes the frame.
  EXPECT_EQ(pump.Calls(), WakeUps());
}

TEST_P(EveryLine, EndOfAShortReplyIsTakenAsItArrives) {
  const LineCase& c = GetParam();
  port.ApplySettings(LineSettings{c.bitsPerSecond});
  // A status reply: three bytes longer than the shortest a reply can be.
  const Bytes reply = testing::CameraReplyFrame({0x03, 0x02, 0x00, 0x00, 0x00, 0x01});
  const double last = Queue(c.delivery(reply, c.bitsPerSecond));
  EXPECT_EQ(link.SendCommand(kReadBlock, 5s, 7), ResultOk);
  EXPECT_NEAR(Elapsed(), last, 1e-9);
}

TEST_P(EveryLine, SleepThatEndsLateStillEndsBeforeTheReply) {
  // On a busy machine a sleep may end a few milliseconds after its time; the
  // last bytes, waited for as a count, leave room for that.
  const LineCase& c = GetParam();
  port.ApplySettings(LineSettings{c.bitsPerSecond});
  port.SetSleepsLate(kTailTime - std::chrono::milliseconds(1));
  const Bytes reply = testing::CameraReplyFrame(Payload(1031));
  for (int block = 0; block < 3; ++block) {
    SCOPED_TRACE("block " + std::to_string(block));
    const MonotonicTime begin = clock.MonotonicNow();
    const double last = Queue(c.delivery(reply, c.bitsPerSecond));
    EXPECT_EQ(link.SendCommand(kReadBlock, 5s, reply.size()), ResultOk);
    EXPECT_NEAR(testing::InSeconds(clock.MonotonicNow() - begin), last, 1e-9);
  }
}

TEST_P(EveryLine, SleepsThatEndVeryLateWidenTheLastBytesWaitedFor) {
  // A machine so busy that sleeps end 15 ms late: after the first reply the
  // link leaves enough of the last bytes to the wait for a count.
  const LineCase& c = GetParam();
  port.ApplySettings(LineSettings{c.bitsPerSecond});
  port.SetSleepsLate(std::chrono::milliseconds(15));
  const Bytes reply = testing::CameraReplyFrame(Payload(1031));
  Queue(c.delivery(reply, c.bitsPerSecond));
  EXPECT_EQ(link.SendCommand(kReadBlock, 5s, reply.size()), ResultOk);
  for (int block = 1; block < 3; ++block) {
    SCOPED_TRACE("block " + std::to_string(block));
    const MonotonicTime begin = clock.MonotonicNow();
    const double last = Queue(c.delivery(reply, c.bitsPerSecond));
    EXPECT_EQ(link.SendCommand(kReadBlock, 5s, reply.size()), ResultOk);
    EXPECT_NEAR(testing::InSeconds(clock.MonotonicNow() - begin), last, 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Link, EveryLine,
    ::testing::Values(
        LineCase{"uart", 38400, [](const Bytes& r, double rate) { return ByteByByte(r, rate); }, 1},
        LineCase{"uart", 9600, [](const Bytes& r, double rate) { return ByteByByte(r, rate); }, 1},
        LineCase{"fifo4", 38400, Fifo(4), 4}, LineCase{"fifo8", 38400, Fifo(8), 8},
        LineCase{"fifo14", 38400, Fifo(14), 14}, LineCase{"fifo14", 9600, Fifo(14), 14},
        LineCase{"burst32", 38400, Bursts(32), 32}, LineCase{"burst32", 9600, Bursts(32), 32},
        LineCase{"usb1ms", 38400, Usb(0.001), 4}, LineCase{"usb16ms", 38400, Usb(0.016), 62},
        LineCase{"usb16ms", 9600, Usb(0.016), 16}),
    [](const auto& info) {
      return std::string(info.param.name) + "_" + std::to_string(info.param.bitsPerSecond);
    });

TEST_F(ReplyWaitTest, BulkOfAReplyIsSleptThrough) {
  // Linux wakes a task that waits for a count of bytes inside the system at
  // every byte all the same (to see whether the count is there): only a
  // sleep wakes nothing.
  port.ApplySettings(LineSettings{38400});
  const Bytes reply = testing::CameraReplyFrame(Payload(1031));
  const double last = Queue(ByteByByte(reply, 38400));
  EXPECT_EQ(link.SendCommand(kReadBlock, 5s, reply.size()), ResultOk);
  EXPECT_GE(port.Sleeps(), static_cast<int>((last - 0.020) / testing::InSeconds(kEventSlice)));
  EXPECT_EQ(port.WaitCalls(), 1);
  // What was left to the wait for a count: the request and the reply's time
  // on the line, a little fast, and the tail time before it; nowhere near the
  // whole reply.
  ASSERT_EQ(port.CountsAsked().size(), 1u);
  const double tailBytes =
      (0.03 * (kReadBlockRequest + 1035) * ByteTime(38400) + testing::InSeconds(kTailTime)) /
      ByteTime(38400);
  EXPECT_LE(static_cast<double>(port.CountsAsked()[0]), tailBytes + 2);
  EXPECT_GE(static_cast<double>(port.CountsAsked()[0]), tailBytes - 2);
}

struct CountCase {
  const char* name;
  Bytes payload;                    // of the reply
  std::size_t expected;             // the length the link is told
  std::vector<std::size_t> counts;  // the counts it waits for, in order
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class CountsAsked : public ReplyWaitTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountsAsked, LastBytesAreWaitedForAsTheCountStillDue) {
  // A short reply, a byte at a time: the link waits for as many bytes as it
  // was told, then for one more for each escape it has found among them, and
  // one at a time for a reply longer than it was told.
  const CountCase& c = GetParam();
  port.ApplySettings(LineSettings{38400});
  const Bytes reply = testing::CameraReplyFrame(c.payload);
  const double last = Queue(ByteByByte(reply, 38400));
  EXPECT_EQ(link.SendCommand(kReadBlock, 5s, c.expected), ResultOk);
  EXPECT_EQ(link.ReplyPayload(), c.payload);
  EXPECT_EQ(port.CountsAsked(), c.counts);
  EXPECT_EQ(port.Sleeps(), 0);
  EXPECT_NEAR(Elapsed(), last, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Link, CountsAsked,
    ::testing::Values(CountCase{"Status", {0x03, 0x02, 0x00}, 7, {7}},
                      CountCase{"WithAnEscape", {0x03, 0x02, 0xC1}, 7, {7, 1}},
                      CountCase{"AllEscaped", {0xC0, 0xC1, 0x7D}, 7, {7, 3}},
                      CountCase{
                          "LongerThanTold", {0x03, 0x02, 0x00, 0x01, 0x02, 0x03}, 7, {7, 1, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplyWaitTest, LostLineEndsAWaitForACount) {
  // The line goes away while the last bytes are waited for.
  port.ApplySettings(LineSettings{38400});
  const Bytes reply = testing::CameraReplyFrame(Payload(1031));
  std::vector<testing::ReplyPiece> pieces = ByteByByte(reply, 38400);
  pieces.resize(1000);
  Queue(std::move(pieces));
  pump.OnPump([&](int) {
    if (!port.CountsAsked().empty()) port.DropLine();
  });
  EXPECT_EQ(link.SendCommand(kReadBlock, 15s, reply.size()), ResultLineLost);
  EXPECT_LT(Elapsed(), 1.0);
  EXPECT_FALSE(port.SpinDetected());
}

TEST_F(ReplyWaitTest, LineFasterThanItsRateIsNotSleptFor) {
  // A peer on a pseudo-terminal that answers at once: the settings say
  // 38400 bit/s, the bytes come much faster.
  port.ApplySettings(LineSettings{38400});
  port.SetResponder([](const Bytes&, testing::FakeSerialPort& p) {
    p.Deliver(testing::CameraReplyFrame(Payload(1031)), 0.001);
  });
  EXPECT_EQ(link.SendCommand(kReadBlock, 5s, 1035), ResultOk);
  const double first = Elapsed();
  const int sleeps = port.Sleeps();
  EXPECT_LE(sleeps, 1);
  EXPECT_EQ(link.SendCommand(kReadBlock, 5s, 1035), ResultOk);
  EXPECT_EQ(port.Sleeps(), sleeps);
  EXPECT_NEAR(Elapsed() - first, 0.001, 1e-9);
  // A new rate is trusted again until it too is seen to be exceeded.
  port.ApplySettings(LineSettings{9600});
  EXPECT_EQ(link.SendCommand(kReadBlock, 5s, 1035), ResultOk);
  EXPECT_EQ(port.Sleeps(), sleeps + 1);
}

TEST_F(ReplyWaitTest, EscapesMakeTheReplyLongerAndItsEndIsStillTakenAsItArrives) {
  // Twenty reserved bytes near the end of the block: the line carries twenty
  // bytes more than the expected length.
  port.ApplySettings(LineSettings{38400});
  Bytes payload = Payload(1031);
  for (std::size_t i = 1000; i < 1020; ++i) payload[i] = 0x7D;
  const Bytes reply = testing::CameraReplyFrame(payload);
  ASSERT_EQ(reply.size(), 1055u);
  const double last = Queue(ByteByByte(reply, 38400));
  EXPECT_EQ(link.SendCommand(kReadBlock, 5s, 1035), ResultOk);
  EXPECT_EQ(link.ReplyPayload(), payload);
  EXPECT_NEAR(Elapsed(), last, 1e-9);
}

TEST_F(ReplyWaitTest, WithoutAnExpectedLengthEveryByteIsWaitedFor) {
  port.ApplySettings(LineSettings{38400});
  const Bytes reply = testing::CameraReplyFrame(Payload(96));
  const double last = Queue(ByteByByte(reply, 38400));
  EXPECT_EQ(link.SendCommand(kReadBlock, 5s), ResultOk);
  EXPECT_NEAR(Elapsed(), last, 1e-9);
  EXPECT_EQ(port.Sleeps(), 0);
  EXPECT_GE(port.WaitCalls(), static_cast<int>(reply.size()));
}

TEST_F(ReplyWaitTest, WithoutALineRateEveryByteIsWaitedFor) {
  const Bytes reply = testing::CameraReplyFrame(Payload(96));
  const double last = Queue(ByteByByte(reply, 38400));
  EXPECT_EQ(link.SendCommand(kReadBlock, 5s, reply.size()), ResultOk);
  EXPECT_NEAR(Elapsed(), last, 1e-9);
  EXPECT_EQ(port.Sleeps(), 0);
}

TEST_F(ReplyWaitTest, ReplyShorterThanExpectedCostsAtMostOneWait) {
  // The last block of a file whose length nobody knew (the directory's).
  port.ApplySettings(LineSettings{38400});
  const Bytes reply = testing::CameraReplyFrame(Payload(307));
  const double last = Queue(ByteByByte(reply, 38400));
  EXPECT_EQ(link.SendCommand(kReadBlock, 5s, 1035), ResultOk);
  EXPECT_EQ(link.ReplyFrame(), reply);
  EXPECT_GE(Elapsed(), last);
  EXPECT_LE(Elapsed(), last + testing::InSeconds(kEventSlice) + 1e-9);
}

TEST_F(ReplyWaitTest, ShortReplyEndsWithinTheFirstWait) {
  // A reply that ends soon after it has begun costs no more than one slice.
  port.ApplySettings(LineSettings{38400});
  const Bytes reply = testing::CameraReplyFrame(Payload(55));
  const double last = Queue(ByteByByte(reply, 38400));
  EXPECT_EQ(link.SendCommand(kReadBlock, 5s, 1035), ResultOk);
  EXPECT_EQ(link.ReplyFrame(), reply);
  EXPECT_GE(Elapsed(), last);
  EXPECT_LE(Elapsed(), testing::InSeconds(kEventSlice) + 1e-9);
}

TEST_F(ReplyWaitTest, ReplyShorterThanTheFewBytesExpectedIsLookedAtSoon) {
  // The no-such-file answer to a query is three bytes shorter than the
  // answer of a file that exists: the wait for it ends a little after its
  // time on the line.
  port.ApplySettings(LineSettings{38400});
  const Bytes reply = testing::CameraReplyFrame({0x02, 0x0F, 0xFE});
  const double last = Queue(ByteByByte(reply, 38400));
  EXPECT_EQ(link.SendCommand(kReadBlock, 5s, 10), ResultOk);
  EXPECT_GE(Elapsed(), last - 1e-9);
  EXPECT_LE(Elapsed(),
            (kReadBlockRequest + 10) * ByteTime(38400) + testing::InSeconds(kLateBytes) + 1e-9);
}

TEST_F(ReplyWaitTest, LineAFewPercentFastIsStillTakenAtItsLastByte) {
  port.ApplySettings(LineSettings{9600});
  const Bytes reply = testing::CameraReplyFrame(Payload(200));
  const double last = Queue(ByteByByte(reply, 9600 * 1.02));
  EXPECT_EQ(link.SendCommand(kReadBlock, 5s, reply.size()), ResultOk);
  EXPECT_NEAR(Elapsed(), last, 1e-9);
}

TEST_F(ReplyWaitTest, LineAFewPercentSlowIsStillTakenAtItsLastByte) {
  port.ApplySettings(LineSettings{9600});
  const Bytes reply = testing::CameraReplyFrame(Payload(200));
  const double last = Queue(ByteByByte(reply, 9600 * 0.97));
  EXPECT_EQ(link.SendCommand(kReadBlock, 5s, reply.size()), ResultOk);
  EXPECT_NEAR(Elapsed(), last, 1e-9);
}

TEST_F(ReplyWaitTest, ReplyThatStartsLateIsStillTakenAtItsLastByte) {
  // The camera thinks a while before it answers.
  port.ApplySettings(LineSettings{38400});
  const Bytes reply = testing::CameraReplyFrame(Payload(500));
  const double last = Queue(ByteByByte(reply, 38400, kReadBlockRequest, 0.250));
  EXPECT_EQ(link.SendCommand(kReadBlock, 5s, reply.size()), ResultOk);
  EXPECT_NEAR(Elapsed(), last, 1e-9);
  // While more than the system can wait for is still due, the count asked is
  // the largest it can.
  ASSERT_FALSE(port.CountsAsked().empty());
  EXPECT_EQ(port.CountsAsked().front(), kLargestWaitCount);
  for (std::size_t count : port.CountsAsked()) EXPECT_LE(count, kLargestWaitCount);
  // The silence costs a wake-up a slice, not one a byte.
  EXPECT_LE(WakeUps(), 2 * static_cast<int>(last / testing::InSeconds(kEventSlice)) + 4);
}

TEST_F(ReplyWaitTest, LongRequestIsWaitedThroughAndTheReplyTakenAtItsLastByte) {
  // The identification crosses the line first (40 bytes, 42 ms at 9600
  // bit/s); the camera answers at once.
  port.ApplySettings(LineSettings{9600});
  Bytes identify{0x01, 0x01};
  identify.resize(32, 0x20);
  const Bytes reply = testing::CameraReplyFrame({0x01, 0x01, 0x00});
  const double last = Queue(ByteByByte(reply, 9600, 40));
  EXPECT_EQ(link.SendCommand(identify, 1s, 7), ResultOk);
  EXPECT_NEAR(Elapsed(), last, 1e-9);
  EXPECT_LE(WakeUps(), 12);
}

TEST_F(ReplyWaitTest, SilentCameraCostsAWakeUpASlice) {
  port.ApplySettings(LineSettings{38400});
  EXPECT_EQ(link.SendCommand({0x03, 0x02}, 1s, 7), ResultTimeout);
  EXPECT_LE(WakeUps(), static_cast<int>(1s / kEventSlice) + 3);
  EXPECT_FALSE(port.SpinDetected());
}

TEST_F(ReplyWaitTest, ReplyThatStallsIsWaitedForUntilItFlowsAgain) {
  port.ApplySettings(LineSettings{38400});
  const Bytes reply = testing::CameraReplyFrame(Payload(1031));
  // Half the reply, a pause of half a second, the other half.
  std::vector<testing::ReplyPiece> pieces = ByteByByte(reply, 38400);
  for (std::size_t i = 500; i < pieces.size(); ++i) pieces[i].delaySeconds += 0.5;
  const double last = Queue(std::move(pieces));
  EXPECT_EQ(link.SendCommand(kReadBlock, 5s, reply.size()), ResultOk);
  EXPECT_NEAR(Elapsed(), last, 1e-9);
  EXPECT_LE(WakeUps(), 3 * static_cast<int>(last / testing::InSeconds(kEventSlice)) + 6);
}

TEST_F(ReplyWaitTest, ExpectedReplyThatNeverComesTimesOutOnTime) {
  port.ApplySettings(LineSettings{38400});
  EXPECT_EQ(link.SendCommand(kReadBlock, 2s, 1035), ResultTimeout);
  EXPECT_GE(Elapsed(), 2.0);
  EXPECT_LT(Elapsed(), 2.0 + 0.002);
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
           static_cast<double>(at) * ByteTime(38400)});
    }
    port.QueueReplyPieces(std::move(pieces));
  }
  EXPECT_EQ(link.SendCommand(kReadBlock, 15s, c.expected), ResultLength);
  EXPECT_EQ(link.ReplyFrame().size(), kMaxReplyLength);
  // Ended by the bound, not by the 15-second deadline.
  EXPECT_LT(Elapsed(), static_cast<double>(kMaxReplyLength) * ByteTime(38400) + 0.1);

  // Once the flood is over, what is left of it is dropped before the next
  // request.
  clock.AdvanceTo(start + testing::SecondsOf(static_cast<double>(c.bytes) * ByteTime(38400) + 1));
  port.QueueReply(testing::CameraReplyFrame({0x03, 0x02, 0x00}), 10);
  EXPECT_EQ(link.SendCommand({0x03, 0x02}, 15s), ResultOk);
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
  EXPECT_EQ(link.SendCommand(kReadBlock, 5s, 1035), ResultOk);
  EXPECT_EQ(link.ReplyPayload(), payload);
}

TEST_F(ReplyWaitTest, FrameTraceIsWrittenWhenTheDebugOutputIsOn) {
  std::string debug;
  SetDebugSink([&](std::string_view t) { debug += t; });
  port.QueueReply(testing::CameraReplyFrame({0x03, 0x02, 0x00}));
  EXPECT_EQ(link.SendCommand({0x03, 0x02}, 1s), ResultOk);
  SetDebugSink({});
  EXPECT_NE(debug.find("> C0 00 03 02 FB C1\n"), std::string::npos) << debug;
  EXPECT_NE(debug.find("< C0 11 03 02 00 EA C1\n"), std::string::npos) << debug;
}

}  // namespace
}  // namespace tovrex
