// Whatever the host sends, the camera logs what it could not use and goes on
// answering the next good frame.

#include <gtest/gtest.h>

#include <random>

#include "emulator/host_line.h"
#include "support/emulator_process.h"

namespace tovrex::emulator_test {
namespace {

// Sends damaged or unusual frames, checks the line the emulator logs for them, and then proves
// with a good frame that it still answers. Hex turns the spelled-out frames into bytes, stepping
// three characters at a time, so the text needs two digits a byte and exactly one separator
// between them. The table tests pin the log text of one fault each, or an escaped checksum that
// must be accepted; the last two tests send an overlong frame and random noise. Most of these
// sessions begin without a reset, so the camera has to serve a host that never sent one.
Bytes Hex(const std::string& text) {
  Bytes bytes;
  for (std::size_t i = 0; i < text.size(); i += 3)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

// GetStatus with sequence 00, answered when the camera is still well.
const Bytes kGoodFrame = {0xC0, 0x00, 0x03, 0x02, 0xFB, 0xC1};

struct MalformedCase {
  const char* name;
  Bytes sent;
  std::string logged;  // the whole H! line after its prefix
  // Set for bytes that nothing closes: they are reported only after the line has been silent for a
  // while.
  bool needs_quiet = false;
};

void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.name; }

class EmulatorMalformedTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(EmulatorMalformedTest, LogsTheFrameAndAnswersTheNextOne) {
  EmulatorProcess emulator({"--pictures", "1"});
  HostLine host(emulator.Device());
  host.Write(GetParam().sent);
  // The good frame must wait until the log entry is there. Sent earlier, its C0 would close the
  // open bytes, and C0 00 03 02 would be logged as having no end byte before the next start byte.
  if (GetParam().needs_quiet) {
    ASSERT_TRUE(emulator.WaitForMalformedFrames(1, 3s));
  } else {
    EXPECT_TRUE(host.ReadFor(100ms).empty()) << "a malformed frame gets no answer";
  }
  host.Write(kGoodFrame);
  const Reply reply = ParseReply(host.ReadFrame());
  EXPECT_TRUE(reply.well_formed);
  ASSERT_TRUE(emulator.WaitForHostFrames(1));
  ASSERT_EQ(emulator.MalformedFrames().size(), 1u);
  EXPECT_EQ(emulator.MalformedFrames()[0], GetParam().logged);
  // The damaged frame may appear only among the malformed ones, never as a host frame too.
  EXPECT_EQ(emulator.HostFrames(), std::vector<std::string>{HexText(kGoodFrame)});
}

// Each frame has one fault, so the message is unambiguous. C0 00 03 02 needs FB, as 100 - 05 hex,
// and FA is refused. In C0 11 03 02 EA the checksum is right, 11 + 03 + 02 + EA = 100 hex, so only
// the sequence byte can be at fault. C0 00 00 C1 also adds up but has no payload.
INSTANTIATE_TEST_SUITE_P(
    Frames, EmulatorMalformedTest,
    ::testing::Values(MalformedCase{"StartAndEndOnly", Hex("C0 C1"), "C0 C1 frame too short"},
                      MalformedCase{"OneByte", Hex("C0 00 C1"), "C0 00 C1 frame too short"},
                      MalformedCase{"BadChecksum", Hex("C0 00 03 02 FA C1"),
                                    "C0 00 03 02 FA C1 bad checksum FA, expected FB"},
                      MalformedCase{"ResetWithBadChecksum", Hex("C0 85 7C C1"),
                                    "C0 85 7C C1 bad checksum 7C, expected 7B"},
                      MalformedCase{"SequenceOutsideTheTable", Hex("C0 11 03 02 EA C1"),
                                    "C0 11 03 02 EA C1 bad sequence byte 11"},
                      MalformedCase{"UnknownEscape", Hex("C0 00 7D 33 03 02 FB C1"),
                                    "C0 00 7D 33 03 02 FB C1 bad escape"},
                      MalformedCase{"EscapeBeforeTheEndByte", Hex("C0 00 03 02 7D C1"),
                                    "C0 00 03 02 7D C1 bad escape"},
                      MalformedCase{"NoCommand", Hex("C0 00 00 C1"), "C0 00 00 C1 no command"},
                      MalformedCase{"BytesOutsideAFrame", Hex("55 AA 01"),
                                    "55 AA 01 bytes outside a frame", true},
                      MalformedCase{"StartInsideAFrame", Hex("C0 00 03"),
                                    "C0 00 03 no end byte before the next start byte"},
                      MalformedCase{"NoEndByte", Hex("C0 00 03 02"), "C0 00 03 02 no end byte",
                                    true}),
    [](const auto& info) { return std::string(info.param.name); });

// Frames whose checksum goes out escaped, as the host sends them.
class EmulatorEscapedChecksumTest : public ::testing::TestWithParam<Bytes> {};

TEST_P(EmulatorEscapedChecksumTest, IsCheckedAfterUnescaping) {
  EmulatorProcess emulator({"--pictures", "1"});
  HostLine host(emulator.Device());
  host.Write(GetParam());
  const Reply reply = ParseReply(host.ReadFrame());
  EXPECT_TRUE(reply.well_formed);
  // The log keeps the frame as it came over the wire, with its escape bytes.
  EXPECT_EQ(emulator.HostFrames(), std::vector<std::string>{HexText(GetParam())});
  EXPECT_TRUE(emulator.MalformedFrames().empty());
}

// The sums 40, 3F and 83 hex need the checksums C0, C1 and 7D, the three reserved bytes, which go
// out as 7D E0, 7D E1 and 7D 5D.
INSTANTIATE_TEST_SUITE_P(Frames, EmulatorEscapedChecksumTest,
                         ::testing::Values(Hex("C0 00 40 7D E0 C1"), Hex("C0 00 3F 7D E1 C1"),
                                           Hex("C0 00 83 7D 5D C1")));

TEST(EmulatorMalformed, OverlongFrameIsCutAndTheLineRecovers) {
  EmulatorProcess emulator({"--pictures", "1"});
  HostLine host(emulator.Device());
  Bytes sent = {0xC0};
  // No end byte follows, so only a length limit can close this frame.
  sent.insert(sent.end(), 5000, 0x01);
  host.Write(sent);
  host.Write(kGoodFrame);
  EXPECT_TRUE(ParseReply(host.ReadFrame()).well_formed);
  const auto malformed = emulator.MalformedFrames();
  // The cut ends the frame, and the remaining 01 bytes then count as lying outside one. The start
  // byte of the good frame closes that run, which gives the second entry.
  ASSERT_EQ(malformed.size(), 2u);
  EXPECT_TRUE(malformed[0].ends_with("frame too long"));
  EXPECT_TRUE(malformed[1].ends_with("bytes outside a frame"));
}

TEST(EmulatorMalformed, SurvivesRandomBytes) {
  EmulatorProcess emulator({"--pictures", "2"});
  HostLine host(emulator.Device());
  // The fixed seed makes the same noise in every run, so a failure can be repeated.
  std::mt19937 random(20240601);
  // Random bytes with plenty of start, end and escape bytes among them.
  const std::uint8_t special[] = {0xC0, 0xC1, 0x7D, 0x85, 0x00};
  for (int round = 0; round < 50; ++round) {
    Bytes noise(400);
    // One byte in four is drawn from the special values, so frames open, close and break off far
    // more often than with even noise.
    for (auto& byte : noise)
      byte = random() % 4 == 0 ? special[random() % 5] : static_cast<std::uint8_t>(random());
    host.Write(noise);
    // Takes away replies while the noise goes on, as some of it may happen to form a frame that
    // gets an answer.
    host.ReadFor(2ms);
  }
  host.Write({0xC1});  // end whatever frame the noise left open
  // Collects what the noise still provoked, so that it does not mix with the answer to the good
  // frame.
  host.ReadFor(100ms);
  host.Write(kGoodFrame);
  const Bytes answer = host.ReadFor(300ms);
  ASSERT_GE(answer.size(), 6u);
  EXPECT_TRUE(ParseReply(Bytes(answer.end() - 10, answer.end())).well_formed) << HexText(answer);
  EXPECT_TRUE(emulator.Running());
}

}  // namespace
}  // namespace tovrex::emulator_test
