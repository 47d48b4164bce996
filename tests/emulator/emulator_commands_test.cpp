// Every command of the camera answered over the pseudo-terminal, and the log
// that records both directions.

#include <gtest/gtest.h>

#include "emulator/host_line.h"
#include "support/emulator_process.h"

namespace tovrex::emulator_test {
namespace {

// Each test starts its own emulator process, talks to it through a HostLine and compares the
// replies or the logged frames with fixed bytes. The parameterised test takes one command at a
// time, while the session tests cover what needs several frames or a second host. On the wire a
// frame is C0, the body, a checksum and C1, and the unescaped bytes between C0 and C1 add up to 0
// modulo 256. In the reset C0 85 7B C1, for example, 85 + 7B is 100 hex. The runs of spaces in the
// constant matter, because the log test expects its 30 bytes exactly.
const std::string kIdentity = "SONY     MKY-1001         1.00";

// Both payloads are written without sequence byte, checksum or escaping, which belong to the frame
// around them.
struct CommandCase {
  const char* name;
  Bytes payload;
  Bytes reply_payload;
};

// GoogleTest finds this overload by the argument's namespace and prints the case name instead of a
// dump of the struct's bytes.
void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

class EmulatorCommandsTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(EmulatorCommandsTest, AnswersWithAWellFormedReplyOfItsOwnSequence) {
  EmulatorProcess emulator({"--pictures", "2"});
  HostLine host(emulator.Device());
  host.Reset();
  // Use every sequence position, so that no reply sequence ever matches.
  for (int round = 0; round < 8; ++round) {
    // The same command goes out eight times to one process, so a case must get the same answer
    // when repeated: its reply may not depend on earlier rounds.
    const Reply reply = ParseReply(host.Command(GetParam().payload));
    ASSERT_TRUE(reply.well_formed) << HexText(reply.frame);
    EXPECT_NE(reply.sequence, host.LastSequence());
    // A reply sequence equal to a start, end or escape byte would itself need escaping.
    EXPECT_NE(reply.sequence, 0xC0);
    EXPECT_NE(reply.sequence, 0xC1);
    EXPECT_NE(reply.sequence, 0x7D);
    EXPECT_EQ(HexText(reply.payload), HexText(GetParam().reply_payload));
  }
}

// FE in a reply is the refusal: only pictures 1 and 2 exist, so opening 3 or querying 7 gets it.
// The query of picture 1 ends in 50 00, the default size of 20480 bytes.
INSTANTIATE_TEST_SUITE_P(
    AllCommands, EmulatorCommandsTest,
    ::testing::Values(
        CommandCase{"Identify", Payload({0x01, 0x01}, kIdentity), {0x01, 0x01, 0x00}},
        CommandCase{"Disconnect", {0x01, 0x02}, {0x01, 0x02, 0x00}},
        CommandCase{"SelectPath", Payload({0x02, 0x02}, "/PIC_MD", {0x00}), {0x02, 0x02, 0x00}},
        CommandCase{"OpenDirectory",
                    Payload({0x02, 0x0A, 0x00, 0x00}, "/PIC_CAM/PIC00000/PIC_INF.PMF"),
                    {0x02, 0x0A, 0x00, 0x00}},
        CommandCase{"OpenPicture",
                    Payload({0x02, 0x0A, 0x00, 0x00}, PicturePath(2), {0x00}),
                    {0x02, 0x0A, 0x00, 0x00}},
        CommandCase{"OpenMissingPicture",
                    Payload({0x02, 0x0A, 0x00, 0x00}, PicturePath(3), {0x00}),
                    {0x02, 0x0A, 0x00, 0xFE}},
        CommandCase{"CloseFile", {0x02, 0x0B, 0x00, 0x00}, {0x02, 0x0B, 0x00, 0x00}},
        CommandCase{"ReadWithNothingOpen",
                    {0x02, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00},
                    {0x02, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00}},
        CommandCase{"QueryExisting",
                    Payload({0x02, 0x0F}, PicturePath(1), {0x00}),
                    {0x02, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x50, 0x00}},
        CommandCase{
            "QueryMissing", Payload({0x02, 0x0F}, PicturePath(7), {0x00}), {0x02, 0x0F, 0xFE}},
        CommandCase{"GetStatus", {0x03, 0x02}, {0x03, 0x02, 0x00, 0x00, 0x00, 0x01}},
        CommandCase{"UnknownCommand", {0x04, 0x07, 0x01}, {0x04, 0x07, 0xFE}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EmulatorSession, LogsTheSessionStartFramesByteForByte) {
  EmulatorProcess emulator({"--pictures", "1"});
  HostLine host(emulator.Device());
  const Bytes reset_reply = host.Reset();
  // 11 + 85 + 00 + 6A is 100 hex, so the checksum holds.
  EXPECT_EQ(HexText(reset_reply), "C0 11 85 00 6A C1");
  host.Command({0x02, 0x0B, 0x00, 0x00});
  host.Command(Payload({0x01, 0x01}, kIdentity));
  host.Command(Payload({0x02, 0x02}, "/PIC_MD", {0x00}));
  host.Command({0x03, 0x02});
  ASSERT_TRUE(emulator.WaitForHostFrames(5));
  // The reset carries no sequence from the table, so the first command after it starts at 00 and
  // the following ones step by 22 hex.
  const std::vector<std::string> expected = {
      "C0 85 7B C1",
      "C0 00 02 0B 00 00 F3 C1",
      "C0 22 01 01 53 4F 4E 59 20 20 20 20 20 4D 4B 59 2D 31 30 30 31 20 20 20 20 20 20 20 20 20 "
      "31 2E 30 30 34 C1",
      "C0 44 02 02 2F 50 49 43 5F 4D 44 00 BD C1",
      "C0 66 03 02 95 C1",
  };
  EXPECT_EQ(emulator.HostFrames(), expected);
  ASSERT_EQ(emulator.CameraFrames().size(), 5u);
  EXPECT_EQ(emulator.CameraFrames()[0], "C0 11 85 00 6A C1");
  EXPECT_TRUE(emulator.MalformedFrames().empty());
}

TEST(EmulatorSession, LogsRepliesInTheOrderTheyWereSent) {
  EmulatorProcess emulator({"--pictures", "1"});
  HostLine host(emulator.Device());
  host.Reset();
  // The status reply is compared as the host received it, so the log must show the wire bytes
  // themselves.
  const Bytes status = host.Command({0x03, 0x02});
  ASSERT_TRUE(emulator.WaitForHostFrames(2));
  const std::string log = emulator.LogText();
  EXPECT_EQ(log, "H> C0 85 7B C1\nC> C0 11 85 00 6A C1\nH> C0 00 03 02 FB C1\nC> " +
                     HexText(status) + "\n");
}

TEST(EmulatorSession, EscapesReservedBytesOfTheReply) {
  // A picture size whose query reply carries C0 and 7D in its size bytes.
  EmulatorProcess emulator({"--pictures", "1", "--picture-size", std::to_string(0x7DC0)});
  HostLine host(emulator.Device());
  host.Reset();
  const Bytes wire = host.Command(Payload({0x02, 0x0F}, PicturePath(1), {0x00}));
  const Reply reply = ParseReply(wire);
  ASSERT_TRUE(reply.well_formed);
  EXPECT_EQ(HexText(reply.payload), "02 0F 00 00 00 00 7D C0");
  // The framing bytes at both ends are left out. 7D is not tested for, since it is legal here as
  // the escape prefix.
  for (std::size_t i = 1; i + 1 < wire.size(); ++i) {
    EXPECT_NE(wire[i], 0xC0) << i;
    EXPECT_NE(wire[i], 0xC1) << i;
  }
}

TEST(EmulatorSession, ServesAHostThatClosesAndReopensTheLine) {
  EmulatorProcess emulator({"--pictures", "1"});
  {
    HostLine first(emulator.Device());
    EXPECT_FALSE(first.Reset().empty());
  }
  // The second host sends no reset, so the camera has to answer a command straight after the
  // reopening.
  HostLine second(emulator.Device());
  EXPECT_TRUE(ParseReply(second.Command({0x03, 0x02})).well_formed);
}

}  // namespace
}  // namespace tovrex::emulator_test
