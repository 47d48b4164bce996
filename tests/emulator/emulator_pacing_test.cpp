// Pacing at the line rate: ten bits a byte in both directions, every byte
// leaving when its slot ends. Measured loosely upwards (never faster than the
// line, and not grossly slower), and the ways the bytes reach the host: a few
// at a time, one at a time (--uart), or in packets held by a USB adapter's
// latency timer (--adapter-latency).

#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <vector>

#include "emulator/host_line.h"
#include "emulator/line.h"
#include "support/emulator_process.h"

namespace tovrex::emulator_test {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

struct PacingCase {
  int speed;
  std::uint32_t block;
};

void PrintTo(const PacingCase& c, std::ostream* out) { *out << c.speed; }

class EmulatorPacingTest : public ::testing::TestWithParam<PacingCase> {};

TEST_P(EmulatorPacingTest, ReplyTakesTheTimeItsBytesNeedOnTheLine) {
  const auto [speed, block] = GetParam();
  EmulatorProcess emulator({"--pictures", "1", "--speed", std::to_string(speed)});
  HostLine host(emulator.Device());
  host.Reset();
  host.Command(Payload({0x02, 0x0A, 0x00, 0x00}, PicturePath(1), {0x00}));
  const Bytes read = {0x02,
                      0x0C,
                      0x00,
                      0x00,
                      0x00,
                      0x00,
                      static_cast<std::uint8_t>(block >> 8),
                      static_cast<std::uint8_t>(block)};
  const auto start = Clock::now();
  const Bytes frame = host.Send(read);
  const Bytes reply = host.ReadFrame(10s, 0ms);
  const double took = Seconds(Clock::now() - start);
  ASSERT_TRUE(ParseReply(reply).well_formed);
  const double line_time = (frame.size() + reply.size()) * 10.0 / speed;
  // The last byte leaves when its slot has ended, never at its start.
  EXPECT_GE(took, line_time) << speed;
  EXPECT_LE(took, line_time * 2 + 0.5) << speed;
}

INSTANTIATE_TEST_SUITE_P(Speeds, EmulatorPacingTest,
                         ::testing::Values(PacingCase{9600, 160}, PacingCase{19200, 512},
                                           PacingCase{38400, 1024}),
                         [](const auto& info) { return std::to_string(info.param.speed); });

TEST(EmulatorPacing, AnswersNoEarlierThanTheRequestWouldHaveArrived) {
  EmulatorProcess emulator({"--speed", "9600"});
  HostLine host(emulator.Device());
  // An unknown command of 400 bytes: its refusal may start only after the
  // 400 bytes have crossed the line (about 0.42 s at 9600 bit/s).
  Bytes payload = {0x04, 0x07};
  payload.resize(400, 0x20);
  const auto start = Clock::now();
  const Bytes frame = host.Send(payload);
  const Bytes reply = host.ReadFrame(5s, 0ms);
  const double took = Seconds(Clock::now() - start);
  ASSERT_TRUE(ParseReply(reply).well_formed);
  EXPECT_GE(took, (frame.size() + reply.size()) * 10.0 / 9600);
}

TEST(EmulatorPacing, BytesArriveSpreadOutNotInOneBurst) {
  EmulatorProcess emulator({"--pictures", "1", "--speed", "9600"});
  HostLine host(emulator.Device());
  host.Reset();
  host.Command(Payload({0x02, 0x0A, 0x00, 0x00}, PicturePath(1), {0x00}));
  host.Send({0x02, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00});  // 256 bytes, about 0.28 s
  host.ReadFrame(2s, 0ms);
  // Halfway through, only part of the reply may have come.
  host.Send({0x02, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00});
  const Bytes early = host.ReadFor(150ms);
  EXPECT_GT(early.size(), 20u);
  EXPECT_LT(early.size(), 250u);
}

// Opens picture 1 and asks for a block of `length` bytes; returns the request.
Bytes AskForBlock(HostLine& host, std::uint16_t length) {
  host.Reset();
  host.Command(Payload({0x02, 0x0A, 0x00, 0x00}, PicturePath(1), {0x00}));
  return host.Send({0x02, 0x0C, 0x00, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(length >> 8),
                    static_cast<std::uint8_t>(length)});
}

// The reads that bring one reply, as the host gets them.
std::vector<Bytes> ReadsOfReply(HostLine& host) {
  std::vector<Bytes> reads;
  Bytes all;
  while (all.empty() || all.back() != 0xC1) {
    Bytes got = host.ReadSome(3000ms);
    if (got.empty()) break;
    all.insert(all.end(), got.begin(), got.end());
    reads.push_back(std::move(got));
  }
  return reads;
}

// A UART hands every byte over on its own, at the end of its slot: the
// line's plan, from the line's side, whatever the host's wake-ups (how many
// bytes a host that reads at once finds is measured by bench/line_rate_bench).
TEST(EmulatorPacing, UartHandsOverOneByteAtATime) {
  const volatile sig_atomic_t stop = 0;
  emulator::Line line(-1, emulator::Pacing{9600, emulator::Delivery::kUart}, std::nullopt, stop);
  const Clock::time_point start{};
  const std::vector<Clock::time_point> release = line.ReleaseTimes(start, 111);
  ASSERT_EQ(release.size(), 111u);
  for (std::size_t k = 0; k < release.size(); ++k) {
    EXPECT_EQ(release[k], start + line.ByteTime(k + 1)) << "byte " << k;
  }
  // Late, with every byte due: still one byte a write; a FIFO's burst takes all.
  const Clock::time_point late = release.back() + std::chrono::seconds(1);
  for (const std::size_t done : {std::size_t{0}, std::size_t{50}, std::size_t{110}}) {
    EXPECT_EQ(emulator::WriteEnd(emulator::Delivery::kUart, release, done, late), done + 1);
    EXPECT_EQ(emulator::WriteEnd(emulator::Delivery::kBurst, release, done, late), 111u);
  }
}

// The whole reply reaches a host over a UART line, in order.
TEST(EmulatorPacing, UartDeliversTheWholeReply) {
  EmulatorProcess emulator({"--pictures", "1", "--speed", "9600", "--uart"});
  HostLine host(emulator.Device());
  AskForBlock(host, 100);
  const std::vector<Bytes> reads = ReadsOfReply(host);
  std::size_t bytes = 0;
  for (const Bytes& r : reads) bytes += r.size();
  EXPECT_GE(bytes, 111u);
}

TEST(EmulatorPacing, BurstHandsOverWhatCameDueEachMillisecond) {
  EmulatorProcess emulator({"--pictures", "1", "--speed", "38400"});
  HostLine host(emulator.Device());
  AskForBlock(host, 1024);
  const std::vector<Bytes> reads = ReadsOfReply(host);
  std::size_t bytes = 0;
  for (const Bytes& r : reads) bytes += r.size();
  ASSERT_GE(bytes, 1035u);
  // About 3.8 bytes a millisecond: fewer reads than bytes, but many of them.
  EXPECT_LE(reads.size(), bytes / 2);
  EXPECT_GE(reads.size(), bytes / 40);
}

struct GroupCase {
  const char* name;
  std::vector<std::string> line;
  std::size_t group;
};

void PrintTo(const GroupCase& c, std::ostream* out) { *out << c.name; }

class EmulatorGroups : public ::testing::TestWithParam<GroupCase> {};

TEST_P(EmulatorGroups, BytesComeInWholeGroupsAndTheRestAtTheEnd) {
  std::vector<std::string> arguments{"--pictures", "1", "--speed", "38400"};
  arguments.insert(arguments.end(), GetParam().line.begin(), GetParam().line.end());
  EmulatorProcess emulator(arguments);
  HostLine host(emulator.Device());
  AskForBlock(host, 100);
  const std::vector<Bytes> reads = ReadsOfReply(host);
  std::size_t bytes = 0;
  for (const Bytes& r : reads) bytes += r.size();
  ASSERT_EQ(bytes, 111u);
  // A host that reads late finds several groups, never part of one; only
  // the last read holds the rest of the reply.
  const std::size_t group = GetParam().group;
  for (std::size_t i = 0; i + 1 < reads.size(); ++i) {
    EXPECT_EQ(reads[i].size() % group, 0u) << i << " of " << reads.size();
  }
  EXPECT_EQ(reads.back().size() % group, bytes % group);
}

INSTANTIATE_TEST_SUITE_P(Lines, EmulatorGroups,
                         ::testing::Values(GroupCase{"Fifo4", {"--fifo", "4"}, 4},
                                           GroupCase{"Fifo8", {"--fifo", "8"}, 8},
                                           GroupCase{"Fifo14", {"--fifo", "14"}, 14},
                                           GroupCase{"Bursts32", {"--burst-bytes", "32"}, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EmulatorPacing, AdapterSendsPacketsOfAtMostSixtyTwoBytes) {
  EmulatorProcess emulator({"--pictures", "1", "--speed", "38400", "--adapter-latency", "16"});
  HostLine host(emulator.Device());
  AskForBlock(host, 1024);
  const std::vector<Bytes> reads = ReadsOfReply(host);
  std::size_t bytes = 0;
  for (const Bytes& r : reads) bytes += r.size();
  ASSERT_GE(bytes, 1035u);
  // A packet a latency period (16 ms, about 61 bytes at 38400 bit/s); a host
  // that wakes late may read two at once.
  EXPECT_GE(reads.size(), bytes / 124);
  EXPECT_LE(reads.size(), bytes / 40);
}

TEST(EmulatorPacing, AdapterHoldsTheEndOfAReplyUntilItsTimerRunsOut) {
  EmulatorProcess emulator({"--speed", "38400", "--adapter-latency", "60"});
  HostLine host(emulator.Device());
  // The refusal of an unknown command: 7 bytes, well within one packet.
  std::vector<double> late;
  for (int i = 0; i < 4; ++i) {
    const auto start = Clock::now();
    const Bytes frame = host.Send({0x04, 0x07});
    const std::vector<Bytes> reads = ReadsOfReply(host);
    const double took = Seconds(Clock::now() - start);
    ASSERT_EQ(reads.size(), 1u) << "the reply comes in one packet";
    const double line_time = (frame.size() + reads[0].size()) * 10.0 / 38400;
    EXPECT_GE(took, line_time);
    EXPECT_LE(took, line_time + 0.060 + 0.050);
    late.push_back(took - line_time);
  }
  // The timer runs on its own: the replies do not all wait the same.
  EXPECT_GT(*std::max_element(late.begin(), late.end()), 0.005);
}

TEST(EmulatorCameraSpeed, AnswersOnlyAtTheSpeedTheCameraIsSetTo) {
  EmulatorProcess emulator({"--camera-speed", "19200"});
  HostLine host(emulator.Device());
  host.SetSpeed(B38400);
  host.Write({0xC0, 0x85, 0x7B, 0xC1});
  EXPECT_TRUE(host.ReadFor(300ms).empty());
  ASSERT_TRUE(emulator.WaitForMalformedFrames(1));
  EXPECT_EQ(emulator.MalformedFrames()[0], "C0 85 7B C1 line at 38400 bit/s, camera at 19200");
  EXPECT_TRUE(emulator.HostFrames().empty());

  host.SetSpeed(B19200);
  EXPECT_EQ(HexText(host.Reset()), "C0 11 85 00 6A C1");
  EXPECT_EQ(emulator.HostFrames().size(), 1u);
}

}  // namespace
}  // namespace tovrex::emulator_test
