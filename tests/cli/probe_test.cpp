// tovrex-cli probe, run as a child process against the camera emulator.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <ostream>
#include <string>
#include <vector>

#include "platform/qt_event_pump.h"
#include "support/cli_process.h"
#include "support/emulator_process.h"

namespace tovrex {
namespace {

using Frames = std::vector<std::string>;

const Frames kSessionFrames = {
    "C0 85 7B C1",
    "C0 00 02 0B 00 00 F3 C1",
    "C0 22 01 01 53 4F 4E 59 20 20 20 20 20 4D 4B 59 2D 31 30 30 31 20 20 20 20 20 20 20 20 20 "
    "31 2E 30 30 34 C1",
    "C0 44 02 02 2F 50 49 43 5F 4D 44 00 BD C1",
    "C0 66 03 02 95 C1",
};

class ProbeUsage : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ProbeUsage, WrongCommandLineExits64WithTheUsage) {
  const testing::CliResult r = testing::RunCli(GetParam());
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, 64);
  EXPECT_NE(r.err.find("usage: tovrex-cli"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cli, ProbeUsage,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"frobnicate"},
                      std::vector<std::string>{"probe", "--port", "7"},
                      std::vector<std::string>{"probe", "--port"},
                      std::vector<std::string>{"probe", "--speed", "115200"},
                      std::vector<std::string>{"probe", "--lang", "fr"},
                      std::vector<std::string>{"probe", "--device", "/dev/x", "--port", "2"},
                      std::vector<std::string>{"probe", "--all"}));

struct ReadyCase {
  const char* name;
  std::vector<std::string> emulator;
  std::vector<std::string> probe;  // after "probe --device DEVICE"
  const char* out;
};

void PrintTo(const ReadyCase& c, std::ostream* os) { *os << c.name; }

class ProbeReady : public ::testing::TestWithParam<ReadyCase> {};

TEST_P(ProbeReady, OpensAndEndsTheSessionAndSaysSo) {
  EmulatorProcess emulator(GetParam().emulator);
  std::vector<std::string> args{"probe", "--device", emulator.Device()};
  args.insert(args.end(), GetParam().probe.begin(), GetParam().probe.end());
  const testing::CliResult r = testing::RunCli(args);
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.out, GetParam().out);
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(emulator.WaitForHostFrames(6));
  Frames expected = kSessionFrames;
  expected.push_back("C0 88 01 02 75 C1");  // Disconnect
  EXPECT_EQ(emulator.HostFrames(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, ProbeReady,
    ::testing::Values(
        ReadyCase{"English", {"--pictures", "2"}, {}, "camera ready\n"},
        ReadyCase{"Japanese", {"--pictures", "2"}, {"--lang", "ja"}, "カメラの準備ができました\n"},
        ReadyCase{"At9600",
                  {"--pictures", "2", "--speed", "9600"},
                  {"--speed", "9600"},
                  "camera ready\n"},
        ReadyCase{"At19200",
                  {"--pictures", "2", "--speed", "19200"},
                  {"--speed", "19200"},
                  "camera ready\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Probe, PortNumberMapsThroughTheEnvironment) {
  EmulatorProcess emulator({"--pictures", "1"});
  const testing::CliResult r =
      testing::RunCli({"probe", "--port", "2"}, {{"TOVREX_COM2", emulator.Device()}});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.out, "camera ready\n");
}

struct FailureCase {
  const char* name;
  std::vector<std::string> emulator;
  const char* lang;
  int exitStatus;
  const char* err;
  Frames frames;  // the host frames sent, Disconnect last
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ProbeFails : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ProbeFails, PrintsE20AndExitsWithTheResultCode) {
  const FailureCase& c = GetParam();
  EmulatorProcess emulator(c.emulator);
  const testing::CliResult r =
      testing::RunCli({"probe", "--device", emulator.Device(), "--lang", c.lang});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, c.exitStatus);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.out, "");
  ASSERT_TRUE(emulator.WaitForHostFrames(c.frames.size()));
  EXPECT_EQ(emulator.HostFrames(), c.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, ProbeFails,
    ::testing::Values(FailureCase{"NoAnswer",
                                  {"--pictures", "1", "--no-answer"},
                                  "en",
                                  1,
                                  "**E20**\nTime out.\n",
                                  {kSessionFrames[0], kSessionFrames[1], "C0 22 01 02 DB C1"}},
                      FailureCase{"NoAnswerJapanese",
                                  {"--pictures", "1", "--no-answer"},
                                  "ja",
                                  1,
                                  "**E20**\nタイムアウトエラーです\n",
                                  {kSessionFrames[0], kSessionFrames[1], "C0 22 01 02 DB C1"}},
                      FailureCase{"BadChecksumOnIdentify",
                                  {"--pictures", "1", "--bad-checksum=identify"},
                                  "en",
                                  2,
                                  "**E20**\nCheck-sum error.\n",
                                  {kSessionFrames[0], kSessionFrames[1], kSessionFrames[2],
                                   "C0 44 01 02 B9 C1"}},
                      FailureCase{"EchoOnStatus",
                                  {"--pictures", "1", "--echo=status"},
                                  "en",
                                  3,
                                  "**E20**\nPort error.\n",
                                  {kSessionFrames[0], kSessionFrames[1], kSessionFrames[2],
                                   kSessionFrames[3], kSessionFrames[4], "C0 88 01 02 75 C1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Probe, CtrlCStopsAtTheNextCommand) {
  EmulatorProcess emulator({"--pictures", "1", "--no-answer"});
  testing::CliProcess probe({"probe", "--device", emulator.Device()});
  // Ctrl-C while the reset frame waits for its answer.
  ASSERT_TRUE(emulator.WaitForHostFrames(1));
  probe.Interrupt();
  const testing::CliResult r = probe.Wait();
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, 9);
  EXPECT_EQ(r.err, "Cancelling after the current exchange...\n**E20**\nTerminated.\n");
  // CloseFile is never written; Disconnect still ends the session.
  ASSERT_TRUE(emulator.WaitForHostFrames(2));
  EXPECT_EQ(emulator.HostFrames(), (Frames{"C0 85 7B C1", "C0 00 01 02 FD C1"}));
}

TEST(Probe, MissingDeviceEndsWithThePortOpenError) {
  const testing::CliResult r = testing::RunCli({"probe", "--device", "/dev/tovrex-no-port"});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, 69);
  EXPECT_EQ(r.err.rfind("PORT Open Error (", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("/dev/tovrex-no-port"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST(Probe, DeviceTheUserMayNotOpenNamesTheDialoutGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the probe as another user";
  if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is missing";
  EmulatorProcess emulator({"--pictures", "1"});
  // The pseudo-terminal belongs to root and is closed to others.
  EnsureCoreApplication();
  QProcess probe;
  probe.start("/usr/bin/setpriv",
              QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", TOVREX_CLI_PATH,
                          "probe", "--device", QString::fromStdString(emulator.Device())});
  ASSERT_TRUE(probe.waitForFinished(30000));
  const std::string err = probe.readAllStandardError().toStdString();
  if (probe.exitCode() == 0) GTEST_SKIP() << "the device is open to every user here";
  EXPECT_EQ(probe.exitCode(), 69) << err;
  EXPECT_NE(err.find("PORT Open Error ("), std::string::npos) << err;
  EXPECT_NE(err.find("dialout"), std::string::npos) << err;
  EXPECT_NE(err.find(emulator.Device()), std::string::npos) << err;
}

}  // namespace
}  // namespace tovrex
