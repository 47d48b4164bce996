/*
 * Checks the byte-level framing under the camera link: checksums, host frames and the removal of
 * escapes from received frames. A table of cases feeds one parameterized test, which picks the
 * function to call from each row's Check value. Separate tests pin the reset frame and the
 * sequence table, and two seeded random tests check properties that must hold for arbitrary bodies
 * and payloads. Bytes are mostly compared as hex text, so a failure prints both frames readably.
 */
#include "link/frame.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

#include "common/debug_output.h"
#include "support/fake_serial_port.h"

namespace tovrex {
namespace {

enum class Check { Checksum, CommandFrame, Unstuff };

// One table row; `check` decides how `input` and `expected` are read. `name` becomes part of the
// test's name, so it must be unique and hold only letters and digits.
struct FrameCase {
  const char* name;
  Check check;
  Bytes input;        // body (Checksum), prefix + command (CommandFrame), received frame (Unstuff)
  Bytes expected;     // wire form of the checksum, frame, or unstuffed frame
  int checksum = -1;  // Checksum only
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class FrameCases : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameCases, GiveTheBytesOnTheLine) {
  const FrameCase& c = GetParam();
  switch (c.check) {
    case Check::Checksum: {
      Bytes wire{0xAB, 0xCD, 0xEF};  // replaced, not appended to
      // The return value is the plain checksum, while `wire` gets the escaped form. For 00 40 the
      // sum is 40, so the result is C0, but the line carries 7D E0 because C0 is the start byte.
      EXPECT_EQ(FrameChecksum(c.input, &wire), c.checksum);
      EXPECT_EQ(HexText(wire), HexText(c.expected));
      break;
    }
    case Check::CommandFrame: {
      // The first input byte is the sequence byte and the rest is the command, so a CommandFrame
      // row must never have an empty input.
      const Bytes command(c.input.begin() + 1, c.input.end());
      EXPECT_EQ(HexText(BuildCommandFrame(c.input[0], command)), HexText(c.expected));
      break;
    }
    case Check::Unstuff: {
      // UnstuffFrame works in place and the row is const, hence the copy.
      Bytes frame = c.input;
      // The rows pin the edge cases: the first two bytes are left alone, and 7D counts as an
      // escape only before E0, E1 or 5D. In 7D 7D E0 the first mark therefore stays and the pair
      // after it becomes C0. With a stray mark right before the checksum, 41 42 43 7D 17 is
      // expected to become 41 17.
      UnstuffFrame(frame);
      EXPECT_EQ(HexText(frame), HexText(c.expected));
      break;
    }
  }
}

// clang-format off
const FrameCase kFrameCases[] = {
  {"CloseFileChecksum", Check::Checksum, {0x00, 0x02, 0x0B, 0x00, 0x00}, {0xF3}, 0xF3},
  {"GetStatusChecksum", Check::Checksum, {0x66, 0x03, 0x02}, {0x95}, 0x95},
  {"ChecksumC0IsEscaped", Check::Checksum, {0x00, 0x40}, {0x7D, 0xE0}, 0xC0},
  {"ChecksumC1IsEscaped", Check::Checksum, {0x3F}, {0x7D, 0xE1}, 0xC1},
  {"Checksum7DIsEscaped", Check::Checksum, {0x83}, {0x7D, 0x5D}, 0x7D},
  {"SumMultipleOf256GivesZero", Check::Checksum, {0x80, 0x80, 0xFF, 0x01}, {0x00}, 0x00},
  {"EmptyBodyGivesZero", Check::Checksum, {}, {0x00}, 0x00},
  {"LongBodySumsWide", Check::Checksum, Bytes(1000, 0xFF), {0xE8}, 0xE8},
  {"CloseFileFrame", Check::CommandFrame, {0x00, 0x02, 0x0B, 0x00, 0x00},
   {0xC0, 0x00, 0x02, 0x0B, 0x00, 0x00, 0xF3, 0xC1}},
  {"GetStatusFrame", Check::CommandFrame, {0x66, 0x03, 0x02}, {0xC0, 0x66, 0x03, 0x02, 0x95, 0xC1}},
  {"EscapedChecksumFrame", Check::CommandFrame, {0x00, 0x40}, {0xC0, 0x00, 0x40, 0x7D, 0xE0, 0xC1}},
  {"UnstuffAllThreeEscapes", Check::Unstuff,
   {0xC0, 0x23, 0x41, 0x7D, 0xE0, 0x42, 0x7D, 0x5D, 0x7D, 0xE1, 0x17, 0xC1},
   {0xC0, 0x23, 0x41, 0xC0, 0x42, 0x7D, 0xC1, 0x17, 0xC1}},
  {"UnstuffLeavesFirstTwoBytes", Check::Unstuff, {0x7D, 0x7D, 0xE0, 0x01, 0xC1},
   {0x7D, 0x7D, 0xE0, 0x01, 0xC1}},
  {"UnstuffUnescapedByteIsNotAnEscape", Check::Unstuff, {0xC0, 0x23, 0x7D, 0x5D, 0xE0, 0x55, 0xC1},
   {0xC0, 0x23, 0x7D, 0xE0, 0x55, 0xC1}},
  {"UnstuffDoubleEscapeMark", Check::Unstuff, {0xC0, 0x23, 0x7D, 0x7D, 0xE0, 0x10, 0x20, 0xC1},
   {0xC0, 0x23, 0x7D, 0xC0, 0x10, 0x20, 0xC1}},
  {"UnstuffStrayEscapeBeforeChecksum", Check::Unstuff,
   {0xC0, 0x23, 0x41, 0x42, 0x43, 0x7D, 0x17, 0xC1}, {0xC0, 0x23, 0x41, 0x17, 0xC1}},
  {"UnstuffStrayEscapeInTheMiddleStays", Check::Unstuff,
   {0xC0, 0x23, 0x7D, 0x41, 0x42, 0x43, 0x17, 0xC1}, {0xC0, 0x23, 0x7D, 0x41, 0x42, 0x43, 0x17, 0xC1}},
  {"UnstuffEscapeAsLastByteStays", Check::Unstuff, {0xC0, 0x23, 0x41, 0x7D},
   {0xC0, 0x23, 0x41, 0x7D}},
  {"UnstuffWithoutEscapes", Check::Unstuff, {0xC0, 0x23, 0x41, 0xDC, 0xC1},
   {0xC0, 0x23, 0x41, 0xDC, 0xC1}},
  {"UnstuffEmptyFrame", Check::Unstuff, {}, {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Frames, FrameCases, ::testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 85 stands where a command frame has its sequence byte, and 7B is its checksum: 85 + 7B is 100
// hex.
TEST(Frame, ResetFrameHasNoSequenceByte) { EXPECT_EQ(HexText(ResetFrame()), "C0 85 7B C1"); }

TEST(Frame, SequencePrefixStepsBy22) {
  // Eight entries are all that fit this step: 7 * 22 is EE in hex, and one more step would exceed
  // a byte.
  const SequenceTable table = MakeSequencePrefix();
  EXPECT_EQ(HexText(Bytes(table.begin(), table.end())), "00 22 44 66 88 AA CC EE");
}

TEST(Frame, EveryHostFrameChecksumsToZero) {
  // The frame body plus its checksum sums to 0 mod 256 for any body.
  std::mt19937 random(20240611);
  for (int round = 0; round < 500; ++round) {
    // Lengths run from 1 to 40. The fixed seed gives the same bodies on every run, so a failure
    // can be repeated.
    Bytes body(1 + random() % 40);
    for (auto& b : body) b = static_cast<std::uint8_t>(random());
    // Passing null asks for the value alone, without the wire form.
    const int c = FrameChecksum(body, nullptr);
    unsigned sum = static_cast<unsigned>(c);
    for (std::uint8_t b : body) sum += b;
    ASSERT_EQ(sum % 256, 0u) << HexText(body);
  }
}

TEST(Frame, UnstuffUndoesTheCamerasEscapes) {
  // Round trip over random payloads full of reserved bytes: the camera-side
  // encoder of the tests escapes, UnstuffFrame must give the plain frame back.
  std::mt19937 random(7);
  // The three bytes that need escaping, then the second bytes of their escapes. Plain data may
  // thus hold 7D E0, which must come back as those two bytes and not as C0.
  const std::uint8_t reserved[] = {0xC0, 0xC1, 0x7D, 0xE0, 0xE1, 0x5D};
  for (int round = 0; round < 1000; ++round) {
    // Lengths run from 0 to 63, so an empty payload is covered too.
    Bytes payload(random() % 64);
    for (auto& b : payload) {
      b = random() % 3 == 0 ? reserved[random() % 6] : static_cast<std::uint8_t>(random());
    }
    Bytes frame = testing::CameraReplyFrame(payload, 0x23);
    UnstuffFrame(frame);

    Bytes plain{0xC0, 0x23};
    Append(plain, payload);
    // The checksum covers the sequence byte and payload but not the start byte. The copy must be
    // made before the checksum and end byte are added to `plain`.
    Bytes body(plain.begin() + 1, plain.end());
    // Added unescaped, since UnstuffFrame must restore an escaped checksum as well: payload 1D
    // sums with 23 to 40, giving C0, which travels as 7D E0.
    plain.push_back(static_cast<std::uint8_t>(FrameChecksum(body, nullptr)));
    plain.push_back(0xC1);
    ASSERT_EQ(HexText(frame), HexText(plain));
  }
}

}  // namespace
}  // namespace tovrex
