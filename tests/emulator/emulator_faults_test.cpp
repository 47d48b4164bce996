// The faults of the command line, each seen from the host's end of the line.

#include <gtest/gtest.h>

#include "emulator/host_line.h"
#include "support/emulator_process.h"

namespace tovrex::emulator_test {
namespace {

// Starts the emulator with fault options and checks what a host on the line receives. For the
// faults that strike single frames, a table gives the options, one command and the outcome of
// three sendings; Classify turns the raw answer into one of these outcomes, and Describe turns
// that into words for the failure message. The later tests cover faults that need more than one
// look at a reply: resets, short queries, missing pictures, wrong lengths, an empty block, a cut
// line and an exit. Each test starts a new process, so the counters behind options such as
// status@2 begin afresh.
enum class Seen { kReply, kNothing, kBadChecksum, kEcho, kNoise };

const char* Describe(Seen seen) {
  switch (seen) {
    case Seen::kReply:
      return "reply";
    case Seen::kNothing:
      return "nothing";
    case Seen::kBadChecksum:
      return "bad checksum";
    case Seen::kEcho:
      return "echo";
    case Seen::kNoise:
      return "noise after the end byte";
  }
  // Reached only by a value outside the enumerators. With no default label, a compiler can still
  // warn about an enumerator left out of the switch.
  return "?";
}

// What the host makes of the bytes that answered `request`.
Seen Classify(const Bytes& request, const Bytes& answer) {
  // Must come first, since back() below is undefined on an empty answer.
  if (answer.empty()) return Seen::kNothing;
  // Tested before the framing, because an echoed request also ends in C1 and carries a correct
  // checksum, so it could pass for a reply.
  if (answer == request) return Seen::kEcho;
  // Any other answer whose last byte is not C1 lands here, so a frame cut short would be called
  // noise as well.
  if (answer.back() != 0xC1) return Seen::kNoise;
  return ParseReply(answer).well_formed ? Seen::kReply : Seen::kBadChecksum;
}

// The number of entries in `expected` sets how often the command is sent.
struct FrameFaultCase {
  const char* name;
  std::vector<std::string> arguments;
  Bytes command;               // sent three times
  std::vector<Seen> expected;  // what each of the three gets
};

void PrintTo(const FrameFaultCase& c, std::ostream* out) { *out << c.name; }

class EmulatorFrameFaultTest : public ::testing::TestWithParam<FrameFaultCase> {};

TEST_P(EmulatorFrameFaultTest, HitsOnlyTheChosenFrames) {
  const auto& c = GetParam();
  std::vector<std::string> arguments = {"--pictures", "2"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  EmulatorProcess emulator(arguments);
  HostLine host(emulator.Device());
  // The result is ignored on purpose of the table: a fault without a command name may hit the
  // reset too, and the cases judge only the frames that follow.
  host.Reset();
  for (std::size_t i = 0; i < c.expected.size(); ++i) {
    // Send returns the request as it went out on the wire, which is what an echo has to equal.
    const Bytes request = host.Send(c.command);
    const Bytes answer = host.ReadFrame(300ms, 20ms);
    // One side is made a std::string because EXPECT_EQ on two char pointers would compare
    // addresses, not text.
    EXPECT_EQ(Describe(Classify(request, answer)), std::string(Describe(c.expected[i])))
        << "frame " << i + 1 << ": " << HexText(answer);
  }
}

// A fault with no command name hits every command, with a name only that command, and with @n only
// its nth frame, counted from 1. The reset sent beforehand does not count as a status frame, so
// status@2 silences the second of the three. In TwoRulesAtOnce the echoed first frame still counts
// for the other rule: echo, reply, nothing.
INSTANTIATE_TEST_SUITE_P(
    Faults, EmulatorFrameFaultTest,
    ::testing::Values(FrameFaultCase{"NoAnswerEveryCommand",
                                     {"--no-answer"},
                                     {0x03, 0x02},
                                     {Seen::kNothing, Seen::kNothing, Seen::kNothing}},
                      FrameFaultCase{"NoAnswerOneCommand",
                                     {"--no-answer=status"},
                                     {0x03, 0x02},
                                     {Seen::kNothing, Seen::kNothing, Seen::kNothing}},
                      FrameFaultCase{"NoAnswerOtherCommand",
                                     {"--no-answer=query"},
                                     {0x03, 0x02},
                                     {Seen::kReply, Seen::kReply, Seen::kReply}},
                      FrameFaultCase{"NoAnswerSecondFrame",
                                     {"--no-answer=status@2"},
                                     {0x03, 0x02},
                                     {Seen::kReply, Seen::kNothing, Seen::kReply}},
                      FrameFaultCase{"BadChecksum",
                                     {"--bad-checksum=close"},
                                     {0x02, 0x0B, 0x00, 0x00},
                                     {Seen::kBadChecksum, Seen::kBadChecksum, Seen::kBadChecksum}},
                      FrameFaultCase{"BadChecksumThirdFrame",
                                     {"--bad-checksum=close@3"},
                                     {0x02, 0x0B, 0x00, 0x00},
                                     {Seen::kReply, Seen::kReply, Seen::kBadChecksum}},
                      FrameFaultCase{"Echo",
                                     {"--echo=disconnect"},
                                     {0x01, 0x02},
                                     {Seen::kEcho, Seen::kEcho, Seen::kEcho}},
                      FrameFaultCase{"EchoFirstFrame",
                                     {"--echo=status@1"},
                                     {0x03, 0x02},
                                     {Seen::kEcho, Seen::kReply, Seen::kReply}},
                      FrameFaultCase{"NoiseAfterEnd",
                                     {"--noise-after-end=status"},
                                     {0x03, 0x02},
                                     {Seen::kNoise, Seen::kNoise, Seen::kNoise}},
                      FrameFaultCase{"TwoRulesAtOnce",
                                     {"--echo=status@1", "--no-answer=status@3"},
                                     {0x03, 0x02},
                                     {Seen::kEcho, Seen::kReply, Seen::kNothing}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EmulatorFaults, NoAnswerToTheResetCountsResetFrames) {
  // Resets have a counter like other commands, so the first and third are answered and only the
  // second stays silent.
  EmulatorProcess emulator({"--no-answer=reset@2"});
  HostLine host(emulator.Device());
  EXPECT_FALSE(host.Reset().empty());
  EXPECT_TRUE(host.Reset().empty());
  EXPECT_FALSE(host.Reset().empty());
}

TEST(EmulatorFaults, BadChecksumIsOffByOneAndStillFramed) {
  EmulatorProcess emulator({"--bad-checksum=status"});
  HostLine host(emulator.Device());
  host.Reset();
  const Reply reply = ParseReply(host.Command({0x03, 0x02}));
  ASSERT_FALSE(reply.well_formed);
  // Start byte, sequence, checksum and end byte make four, the least the sum below can work on.
  ASSERT_GE(reply.frame.size(), 4u);
  unsigned sum = 0;
  // Leaves out C0 and C1 and includes the checksum, so a correct frame would give 0. With sequence
  // 11 the status reply adds up to 17 hex before its checksum; the right checksum is E9, the
  // faulty one EA, and the total 101 hex leaves 1.
  for (std::size_t i = 1; i + 1 < reply.frame.size(); ++i) sum += reply.frame[i];
  EXPECT_EQ(sum % 256, 1u);
}

TEST(EmulatorFaults, ShortQueryRepliesComeFirstThenRealOnes) {
  EmulatorProcess emulator({"--pictures", "2", "--short-query=2"});
  HostLine host(emulator.Device());
  host.Reset();
  const Bytes query = Payload({0x02, 0x0F}, PicturePath(1), {0x00});
  // The option's number is how many queries get the short form before the real replies begin.
  for (int i = 0; i < 2; ++i) {
    const Reply reply = ParseReply(host.Command(query));
    ASSERT_TRUE(reply.well_formed);
    // Start, sequence, the three payload bytes, checksum and end: a correct frame that lacks the
    // size.
    EXPECT_EQ(reply.frame.size(), 7u);
    EXPECT_EQ(HexText(reply.payload), "02 0F 00");
  }
  // A full reply has an eight-byte payload and so takes 12 bytes, more if some are escaped. Ten is
  // a bound that the seven-byte form cannot reach.
  EXPECT_GE(ParseReply(host.Command(query)).frame.size(), 10u);
}

TEST(EmulatorFaults, MissingPictureIsListedButHasNoFile) {
  EmulatorProcess emulator({"--pictures", "3", "--missing=2"});
  HostLine host(emulator.Device());
  host.Reset();
  const auto directory = host.ReadFile("/PIC_CAM/PIC00000/PIC_INF.PMF", false);
  // A 1056-byte header and three 16-byte records: the missing picture keeps its record.
  ASSERT_EQ(directory.data.size(), 1056u + 48);
  // The fourth byte of the second record holds the picture number.
  EXPECT_EQ(directory.data[1056 + 16 + 3], 2);
  EXPECT_EQ(
      HexText(ParseReply(host.Command(Payload({0x02, 0x0F}, PicturePath(2), {0x00}))).payload),
      "02 0F FE");
  // The picture after the missing one must still be found, so the fault may not shorten the store.
  EXPECT_GE(ParseReply(host.Command(Payload({0x02, 0x0F}, PicturePath(3), {0x00}))).frame.size(),
            10u);
}

struct WrongLengthCase {
  const char* name;
  std::string option;
  std::vector<std::size_t> sizes;  // of four downloads of picture 1
};

void PrintTo(const WrongLengthCase& c, std::ostream* out) { *out << c.name; }

class EmulatorWrongLengthTest : public ::testing::TestWithParam<WrongLengthCase> {};

// The file loses 124 bytes, the length of the record that stands before the JPEG stream: 3000 -
// 124 = 2876.
TEST_P(EmulatorWrongLengthTest, DeliversTheFile124BytesShort) {
  EmulatorProcess emulator({"--pictures", "2", "--picture-size", "3000", GetParam().option});
  HostLine host(emulator.Device());
  host.Reset();
  // A listing's 160-byte read is no transfer.
  host.Command({0x03, 0x02});
  host.Command(Payload({0x02, 0x0A, 0x00, 0x00}, PicturePath(1), {0x00}));
  host.Command({0x02, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0});
  host.Command({0x02, 0x0B, 0x00, 0x00});
  std::vector<std::size_t> sizes;
  // If the short read above had used up one of the two faults of --wrong-length=1@2, the sizes
  // would be 2876, 3000, 3000, 3000 instead of 2876, 2876, 3000, 3000.
  for (int i = 0; i < 4; ++i) sizes.push_back(host.ReadFile(PicturePath(1), true).data.size());
  EXPECT_EQ(sizes, GetParam().sizes);
  // Picture 2 is never named by an option, so it must arrive whole in every case.
  EXPECT_EQ(host.ReadFile(PicturePath(2), true).data.size(), 3000u);
}

// Here @2 means the first two downloads, unlike the frame faults above, where @2 picks the second
// frame alone. Without it the fault has no limit.
INSTANTIATE_TEST_SUITE_P(
    Faults, EmulatorWrongLengthTest,
    ::testing::Values(WrongLengthCase{"Always", "--wrong-length=1", {2876, 2876, 2876, 2876}},
                      WrongLengthCase{"FirstTwo", "--wrong-length=1@2", {2876, 2876, 3000, 3000}},
                      WrongLengthCase{
                          "OtherPicture", "--wrong-length=7", {3000, 3000, 3000, 3000}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EmulatorFaults, EmptyFirstBlockCarriesNoDataAndNoMark) {
  EmulatorProcess emulator({"--pictures", "1", "--picture-size", "3000", "--empty-first-block"});
  HostLine host(emulator.Device());
  host.Reset();
  for (int i = 0; i < 2; ++i) {  // every opening of the file
    const auto read = host.ReadFile(PicturePath(1), true);
    EXPECT_EQ(read.data.size(), 3000u);
    // 3000 bytes fill blocks of 1024, 1024 and 952; the fourth header belongs to the empty block
    // in front.
    ASSERT_EQ(read.headers.size(), 4u);
    // Four zero bytes at this place mark the last block. The empty block must not carry them, or a
    // host would take the file as finished with no data.
    EXPECT_NE(HexText(Bytes(read.headers[0].begin() + 3, read.headers[0].end())), "00 00 00 00");
  }
}

TEST(EmulatorFaults, DropAfterCutsTheLineAfterThatManyCameraBytes) {
  // The reset reply (6 bytes), then 4 of the status reply's 10.
  EmulatorProcess emulator({"--pictures", "1", "--drop-after=10"});
  HostLine host(emulator.Device());
  EXPECT_EQ(host.Reset().size(), 6u);
  // Written as a raw frame and read for a fixed time, because the reply is cut and its end byte
  // never comes.
  host.Write(HostFrame(0x00, {0x03, 0x02}));
  const Bytes rest = host.ReadFor(500ms);
  EXPECT_EQ(HexText(rest), "C0 11 03 02");
  EXPECT_TRUE(host.WaitForHangUp(2s));
  // Comparing with a filled optional asks for an exit with code 0; an empty result fails the test.
  EXPECT_EQ(emulator.WaitForExit(), std::optional<int>(0));
  // The log records what left the camera, so the cut frame appears with just its four bytes.
  EXPECT_EQ(emulator.CameraFrames().back(), "C0 11 03 02");
}

TEST(EmulatorFaults, ExitOnDisconnectEndsAfterTheReplyWasRead) {
  EmulatorProcess emulator({"--pictures", "1", "--exit-on-disconnect"});
  HostLine host(emulator.Device());
  host.Reset();
  EXPECT_TRUE(ParseReply(host.Command({0x03, 0x02})).well_formed);
  // The status command must not end the process; only the disconnect below may.
  EXPECT_TRUE(emulator.Running());
  // The reply has to arrive complete before the line goes away, so the emulator may not exit as
  // soon as it has written it.
  EXPECT_TRUE(ParseReply(host.Command({0x01, 0x02})).well_formed);
  EXPECT_EQ(emulator.WaitForExit(), std::optional<int>(0));
  EXPECT_TRUE(host.WaitForHangUp(1s));
}

// The counterpart of the test above: without the option a disconnect is answered like any other
// command and the next one still gets its reply.
TEST(EmulatorFaults, WithoutExitOnDisconnectTheCameraServesOn) {
  EmulatorProcess emulator({"--pictures", "1"});
  HostLine host(emulator.Device());
  host.Reset();
  EXPECT_TRUE(ParseReply(host.Command({0x01, 0x02})).well_formed);
  EXPECT_TRUE(ParseReply(host.Command({0x03, 0x02})).well_formed);
  EXPECT_TRUE(emulator.Running());
}

}  // namespace
}  // namespace tovrex::emulator_test
