// Pacing at the line rate: ten bits a byte in both directions. Measured
// loosely: never faster than the line, and not grossly slower.

#include <gtest/gtest.h>

#include "emulator/host_line.h"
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
  EXPECT_GE(took, line_time * 0.95) << speed;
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
  EXPECT_GE(took, (frame.size() + reply.size()) * 10.0 / 9600 * 0.95);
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

}  // namespace
}  // namespace tovrex::emulator_test
