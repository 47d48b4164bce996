// tovrex-cli probe, run as a child process against the camera emulator.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt_event_pump.h"
#include "support/cli_process.h"
#include "support/emulator_process.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

using Frames = std::vector<std::string>;

// Runs the probe command as a child process, mostly against an emulated camera, and compares exit
// status, stdout, stderr and the frames the emulator received. These five frames start a session;
// a successful probe sends them and then Disconnect, while the failure cases expect a shorter or
// equal run of them before it. The emulator has to exist before the command line is built, because
// its device path goes into it. It is a process of its own, so tests call WaitForHostFrames before
// they compare HostFrames. Parameterized fixtures carry the case tables, and the single tests
// cover what needs its own setup.
const Frames kSessionFrames = {
    "C0 85 7B C1",
    "C0 00 02 0B 00 00 F3 C1",
    "C0 22 01 01 53 4F 4E 59 20 20 20 20 20 4D 4B 59 2D 31 30 30 31 20 20 20 20 20 20 20 20 20 "
    "31 2E 30 30 34 C1",
    "C0 44 02 02 2F 50 49 43 5F 4D 44 00 BD C1",
    "C0 66 03 02 95 C1",
};

// The parameter is the whole argument list after the program name, so an empty vector runs the
// program without a command.
class ProbeUsage : public ::testing::TestWithParam<std::vector<std::string>> {};

// The usage text belongs on stderr; stdout stays empty so that a script reading it gets nothing.
TEST_P(ProbeUsage, WrongCommandLineExits64WithTheUsage) {
  const testing::CliResult r = testing::RunCli(GetParam());
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, 64);
  EXPECT_NE(r.err.find("usage: tovrex-cli"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty());
}

// The cases are no command, an unknown command, a missing option value, values that probe refuses,
// such as port 7 or speed 115200, --device together with --port, and --all, which copy accepts but
// probe does not.
INSTANTIATE_TEST_SUITE_P(
    Cli, ProbeUsage,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"frobnicate"},
                      std::vector<std::string>{"probe", "--port", "7"},
                      std::vector<std::string>{"probe", "--port"},
                      std::vector<std::string>{"probe", "--speed", "115200"},
                      std::vector<std::string>{"probe", "--lang", "fr"},
                      std::vector<std::string>{"probe", "--device", "/dev/x", "--port", "2"},
                      std::vector<std::string>{"probe", "--all"}));

// One successful run: the emulator's arguments, the extra probe arguments and the complete stdout
// expected.
struct ReadyCase {
  const char* name;
  std::vector<std::string> emulator;
  std::vector<std::string> probe;  // after "probe --device DEVICE"
  const char* out;
};

// GoogleTest finds this overload by the argument's type and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const ReadyCase& c, std::ostream* os) { *os << c.name; }

class ProbeReady : public ::testing::TestWithParam<ReadyCase> {};

// Language and line speed change the arguments and the message, but the frames must be the same in
// each case.
TEST_P(ProbeReady, OpensAndEndsTheSessionAndSaysSo) {
  EmulatorProcess emulator(GetParam().emulator);
  std::vector<std::string> args{"probe", "--device", emulator.Device()};
  args.insert(args.end(), GetParam().probe.begin(), GetParam().probe.end());
  const testing::CliResult r = testing::RunCli(args);
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.out, GetParam().out);
  EXPECT_EQ(r.err, "");
  // Six is the five session frames plus Disconnect. The probe may exit before the emulator has
  // recorded the last one, so comparing at once could see a list that is too short.
  ASSERT_TRUE(emulator.WaitForHostFrames(6));
  Frames expected = kSessionFrames;
  expected.push_back("C0 88 01 02 75 C1");  // Disconnect
  EXPECT_EQ(emulator.HostFrames(), expected);
}

// The speed cases pass the same value to both sides. The case name becomes part of the test name,
// so it must be unique and made of letters, digits or underscores.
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

// Port 2 is looked up in TOVREX_COM2, which here holds the emulator's device; the probe gets no
// --device.
TEST(Probe, PortNumberMapsThroughTheEnvironment) {
  EmulatorProcess emulator({"--pictures", "1"});
  const testing::CliResult r =
      testing::RunCli({"probe", "--port", "2"}, {{"TOVREX_COM2", emulator.Device()}});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.out, "camera ready\n");
}

// `text` with "{device}" replaced by the device.
std::string WithDevice(std::string text, const std::string& device) {
  const std::size_t at = text.find("{device}");
  if (at != std::string::npos) text.replace(at, 8, device);
  return text;
}

// One failing run. The exit status tells the kinds of failure apart: 1 for a time-out, 2 for a
// check-sum error and 3 for a port error.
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

// Checks that a failed session is still closed on the line: the expected frames end with
// Disconnect whichever step failed.
TEST_P(ProbeFails, PrintsE20AndExitsWithTheResultCode) {
  const FailureCase& c = GetParam();
  EmulatorProcess emulator(c.emulator);
  const testing::CliResult r =
      testing::RunCli({"probe", "--device", emulator.Device(), "--lang", c.lang});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, c.exitStatus);
  EXPECT_EQ(r.err, WithDevice(c.err, emulator.Device()));
  EXPECT_EQ(r.out, "");
  ASSERT_TRUE(emulator.WaitForHostFrames(c.frames.size()));
  EXPECT_EQ(emulator.HostFrames(), c.frames);
}

// The Disconnect bytes depend on how many frames went before, so they are written out per case:
// the frame begins with 22 after two frames, 44 after three and 88 after five. In the NoAnswer
// cases the second session frame is still sent although the first got no reply. EchoOnStatus fails
// on the fifth frame, so its list equals that of a successful probe.
INSTANTIATE_TEST_SUITE_P(
    Cli, ProbeFails,
    ::testing::Values(FailureCase{"NoAnswer",
                                  {"--pictures", "1", "--no-answer"},
                                  "en",
                                  1,
                                  "**E20**\nTime out.\nDevice: {device}\nNo answer at 38400 "
                                  "bit/s: is the camera set to 19200 or 9600 bit/s?\n",
                                  {kSessionFrames[0], kSessionFrames[1], "C0 22 01 02 DB C1"}},
                      FailureCase{"NoAnswerJapanese",
                                  {"--pictures", "1", "--no-answer"},
                                  "ja",
                                  1,
                                  "**E20**\nタイムアウトエラーです\nデバイス: {device}\n38400 "
                                  "bit/s では応答がありません。カメラの速度は 19200 または 9600 "
                                  "bit/s ではありませんか。\n",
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

// The parameter is the signal number.
class ProbeSignal : public ::testing::TestWithParam<int> {};

// A first signal does not kill the probe. It lets the running exchange finish, skips the rest of
// the session start and exits with 9 after Disconnect.
TEST_P(ProbeSignal, StopsAtTheNextCommandAndEndsTheSession) {
  EmulatorProcess emulator({"--pictures", "1", "--no-answer"});
  // CliProcess leaves the child running while the test goes on, which RunCli cannot do because it
  // returns the finished result. The unanswered camera keeps the probe waiting long enough for the
  // signal to land inside an exchange.
  testing::CliProcess probe({"probe", "--device", emulator.Device()});
  // The signal comes while the reset frame waits for its answer.
  ASSERT_TRUE(emulator.WaitForHostFrames(1));
  probe.Signal(GetParam());
  const testing::CliResult r = probe.Wait();
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, 9);
  EXPECT_EQ(r.err, "Cancelling after the current exchange...\n**E20**\nTerminated.\n");
  // CloseFile is never written; Disconnect still ends the session.
  ASSERT_TRUE(emulator.WaitForHostFrames(2));
  // Disconnect begins with 00 here because it takes the place of the second session frame, which
  // begins with 00 as well.
  EXPECT_EQ(emulator.HostFrames(), (Frames{"C0 85 7B C1", "C0 00 01 02 FD C1"}));
}

// The generator spells out the signal names; without it the tests would be called 0, 1 and 2.
INSTANTIATE_TEST_SUITE_P(Cli, ProbeSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) {
                           return std::string(info.param == SIGINT    ? "SIGINT"
                                              : info.param == SIGTERM ? "SIGTERM"
                                                                      : "SIGHUP");
                         });

// The first signal asks for an orderly end; the second must end the process without waiting for
// the camera.
TEST(Probe, SecondSignalQuitsAtOnce) {
  EmulatorProcess emulator({"--pictures", "1", "--no-answer"});
  testing::CliProcess probe({"probe", "--device", emulator.Device()});
  ASSERT_TRUE(emulator.WaitForHostFrames(1));
  probe.Signal(SIGTERM);
  // The pause gives the probe time to act on the first signal before the second arrives. The clock
  // starts after it, so the 100 ms do not count towards the limit below.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto second = std::chrono::steady_clock::now();
  probe.Signal(SIGHUP);
  const testing::CliResult r = probe.Wait();
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - second).count();
  ASSERT_TRUE(r.finished);
  EXPECT_TRUE(r.crashed);
  // Without the second signal the reset and Disconnect waits would take ~2 s.
  EXPECT_LT(took, 0.8);
}

// No emulator runs, since the path does not exist. The number in parentheses is left open; the
// prefix and the path are what is compared.
TEST(Probe, MissingDeviceEndsWithThePortOpenError) {
  const testing::CliResult r = testing::RunCli({"probe", "--device", "/dev/tovrex-no-port"});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, 69);
  EXPECT_EQ(r.err.rfind("PORT Open Error (", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("/dev/tovrex-no-port"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

// The message must name the group that owns the device, so that users learn which group they would
// have to join.
TEST(Probe, DeviceTheUserMayNotOpenNamesItsGroup) {
  // Changing to another user and group needs root, so the test is skipped for ordinary users.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the probe as another user";
  if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is missing";
  EmulatorProcess emulator({"--pictures", "1"});
  // The pseudo-terminal belongs to root and is closed to others.
  EnsureCoreApplication();
  // QProcess is used directly because the program to start is setpriv, which then runs the CLI.
  // The option --clear-groups drops root's supplementary groups, which could otherwise still grant
  // access to the device.
  QProcess probe;
  probe.start("/usr/bin/setpriv",
              QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", TOVREX_CLI_PATH,
                          "probe", "--device", QString::fromStdString(emulator.Device())});
  ASSERT_TRUE(probe.waitForFinished(30000));
  const std::string err = probe.readAllStandardError().toStdString();
  // A successful probe means the terminal's permissions let this user in, so there is no refusal
  // to examine.
  if (probe.exitCode() == 0) GTEST_SKIP() << "the device is open to every user here";
  EXPECT_EQ(probe.exitCode(), 69) << err;
  EXPECT_EQ(err.rfind("PORT Open Error (", 0), 0u) << err;
  EXPECT_NE(err.find("\n" + emulator.Device() + ": "), std::string::npos) << err;
  struct stat info {};
  ASSERT_EQ(::stat(emulator.Device().c_str(), &info), 0);
  // The name comes from the device's own group number, because the group that owns
  // pseudo-terminals differs between systems. getgrgid returns null when the number has no entry.
  const group* owner = ::getgrgid(info.st_gid);
  ASSERT_NE(owner, nullptr);
  // The spaces on both sides demand a whole word, so a group called tty is not found inside a path
  // such as /dev/ttyS0.
  EXPECT_NE(err.find(std::string(" ") + owner->gr_name + " "), std::string::npos) << err;
  EXPECT_EQ(err.find("dialout"), std::string::npos) << err;
}

// One language and the text expected for a port that another process holds.
struct HeldCase {
  const char* name;
  const char* language;
  const char* held;  // the second line after the device; %1 the process number
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class ProbeHeldPort : public ::testing::TestWithParam<HeldCase> {};

// Two CLI processes compete for one device: a copy opens it first, and the probe must then fail
// and give the copy's process number.
TEST_P(ProbeHeldPort, PortThatAnotherCopyHoldsIsInUseByThatProcess) {
  // A copy that takes its time on a slow line holds the port.
  EmulatorProcess emulator({"--pictures", "3", "--speed", "9600"});
  const testing::TempFolder temp("held");
  const std::string folder = temp / "out";
  testing::CliProcess copy({"copy", "--device", emulator.Device(), "--out", folder, "--all",
                            "--speed", "9600", "--quiet"});
  // Two frames on the line prove that the copy has opened the port. A probe started earlier might
  // get the port itself.
  ASSERT_TRUE(emulator.WaitForHostFrames(2));
  const pid_t holder = copy.Pid();
  const testing::CliResult r =
      testing::RunCli({"probe", "--device", emulator.Device(), "--lang", GetParam().language});
  // The copy is stopped and waited for before the first check on the result, because a failing
  // ASSERT leaves the test at once and would skip this.
  copy.Interrupt();
  copy.Wait();
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, 69);
  std::string held = GetParam().held;
  // The text must contain "%1": if find returned npos, replace would throw. For process 4242 the
  // English text becomes "in use by process 4242 (tovrex-cli)".
  held.replace(held.find("%1"), 2, std::to_string(holder));
  EXPECT_EQ(r.err, "PORT Open Error (3)\n" + emulator.Device() + ": " + held + "\n");
  // Leaving out the first letter matches both "Permission" and "permission".
  EXPECT_EQ(r.err.find("ermission"), std::string::npos);
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cli, ProbeHeldPort,
    ::testing::Values(HeldCase{"English", "en", "in use by process %1 (tovrex-cli)"},
                      HeldCase{"Japanese", "ja", "プロセス %1 (tovrex-cli) が使用中です"}),
    [](const auto& info) { return std::string(info.param.name); });

// One argument for --device that is no usable serial port, with the complete stderr expected.
struct RefusedCase {
  const char* name;
  std::string device;
  const char* err;  // "{device}" stands for the path tried
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class ProbeDevice : public ::testing::TestWithParam<RefusedCase> {};

// The message has to show the path that was really tried, which can differ from what was typed, so
// the test works out that path in the same way.
TEST_P(ProbeDevice, WhatIsNoSerialPortIsRefusedAndNamed) {
  const testing::CliResult r = testing::RunCli({"probe", "--device", GetParam().device});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, 69);
  // The child starts in this process's working directory, so relative paths are completed with it.
  char here[4096];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  // An absolute path stays as it is, a bare name goes under /dev, and a relative path with a slash
  // goes under the working directory. So "tty" becomes "/dev/tty", while "r/tty" in /work becomes
  // "/work/r/tty". front() needs a device that is not empty.
  std::string tried = GetParam().device;
  if (tried.front() != '/')
    tried = tried.find('/') == std::string::npos ? "/dev/" + tried : here + ("/" + tried);
  EXPECT_EQ(r.err, WithDevice(GetParam().err, tried));
  EXPECT_EQ(r.out, "");
}

// Tty and BareTty must give the same message, since both end up at /dev/tty. RelativeMissingPath
// ends in tty too, but its slash keeps it out of /dev.
INSTANTIATE_TEST_SUITE_P(
    Cli, ProbeDevice,
    ::testing::Values(
        RefusedCase{"Tty", "/dev/tty",
                    "PORT Open Error (1)\n{device}: the terminal of this program, not a serial "
                    "port\n"},
        RefusedCase{"BareTty", "tty",
                    "PORT Open Error (1)\n{device}: the terminal of this program, not a serial "
                    "port\n"},
        RefusedCase{"Folder", "/tmp",
                    "PORT Open Error (1)\n{device}: not a serial port (a folder)\n"},
        RefusedCase{"BareMissingName", "tovrex-no-such-port",
                    "PORT Open Error (1)\n{device}: No such file or directory\n"},
        RefusedCase{"RelativeMissingPath", "r/tty",
                    "PORT Open Error (1)\n{device}: No such file or directory\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A mistyped path must not cost the user a file: the probe refuses it, and its content has to
// survive the attempt.
TEST(Probe, RegularFileIsRefusedAndLeftAsItWas) {
  const testing::TempFolder temp("probe-file");
  const std::string file = temp / "camera";
  // The temporary stream is destroyed at the end of this statement, which writes the text out and
  // closes the file before the probe starts.
  std::ofstream(file) << "keep";
  const testing::CliResult r = testing::RunCli({"probe", "--device", file});
  std::ifstream in(file);
  // The extra parentheses keep the compiler from reading this line as a function declaration.
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, 69);
  EXPECT_EQ(r.err, "PORT Open Error (1)\n" + file + ": not a serial port (a regular file)\n");
  EXPECT_EQ(kept, "keep");
}

// The parameter is the speed the emulated camera is set to, not one given to the probe.
class ProbeSpeedAuto : public ::testing::TestWithParam<int> {};

// Progress goes to stderr and the result to stdout, so the two are compared separately.
TEST_P(ProbeSpeedAuto, FindsTheSpeedTheCameraIsSetTo) {
  const std::string speed = std::to_string(GetParam());
  EmulatorProcess emulator({"--pictures", "1", "--camera-speed", speed});
  const testing::CliResult r =
      testing::RunCli({"probe", "--device", emulator.Device(), "--speed", "auto"});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.out, "camera found at " + speed + " bit/s\ncamera ready\n");
  // Each speed tried is named while it is tried, 38400 first.
  std::string trying;
  // Builds the expected progress text up to the speed that answers. For 19200 these are the lines
  // for 38400 and 19200; the loop then stops, so 9600 must not appear.
  for (const char* s : {"38400", "19200", "9600"}) {
    trying += std::string("trying ") + s + " bit/s...\n";
    if (speed == s) break;
  }
  EXPECT_EQ(r.err, trying);
  // The camera answered only frames at its own speed: one whole session.
  ASSERT_TRUE(emulator.WaitForHostFrames(6));
  Frames expected = kSessionFrames;
  expected.push_back("C0 88 01 02 75 C1");
  EXPECT_EQ(emulator.HostFrames(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cli, ProbeSpeedAuto, ::testing::Values(38400, 19200, 9600),
                         [](const auto& info) { return std::to_string(info.param); });

// With --speed auto the advice changes: it lists the three speeds tried and points to the cable
// and the power instead of suggesting another speed.
TEST(Probe, SpeedAutoWithoutAnAnswerSaysNoSpeedAnswered) {
  EmulatorProcess emulator({"--pictures", "1", "--no-answer"});
  const testing::CliResult r =
      testing::RunCli({"probe", "--device", emulator.Device(), "--speed", "auto"});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.out, "");
  const std::string tail = "**E20**\nTime out.\nDevice: " + emulator.Device() +
                           "\nNo answer at 38400, 19200 or 9600 bit/s: check the cable and that "
                           "the camera is on.\n";
  // The progress lines come before the message, so the end of stderr alone is compared. Without
  // this guard a shorter stderr would make the unsigned subtraction wrap, and substr would throw.
  ASSERT_GE(r.err.size(), tail.size()) << r.err;
  EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << r.err;
}

// Other commands must refuse these options as a wrong command line, so no emulator is needed.
TEST(Probe, SpeedAutoAndVerboseBelongToProbe) {
  for (const char* command : {"list", "copy"}) {
    const testing::CliResult r = testing::RunCli({command, "--speed", "auto", "--all"});
    EXPECT_EQ(r.exitStatus, 64) << command;
  }
  EXPECT_EQ(testing::RunCli({"list", "--verbose"}).exitStatus, 64);
}

TEST(Probe, VerboseReportsTheAdapterAndTheSessionStart) {
  EmulatorProcess emulator({"--pictures", "1", "--speed", "38400", "--uart"});
  const testing::CliResult r =
      testing::RunCli({"probe", "--device", emulator.Device(), "--verbose"});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  // A pseudo-terminal has no driver in sysfs and no low-latency setting.
  const std::regex expected("device: " + emulator.Device() +
                            "\n"
                            "driver: unknown\n"
                            "latency timer: unknown\n"
                            "low latency: not supported by the driver\n"
                            "speed: 38400 bit/s\n"
                            "session start: 5 exchanges in ([0-9.]+) ms \\(([0-9.]+) ms each\\)\n"
                            "camera ready\n");
  std::smatch m;
  // regex_match has to cover the whole of stdout, so an extra or missing line fails. The matches
  // point into r.out, which must therefore outlive m.
  ASSERT_TRUE(std::regex_match(r.out, m, expected)) << r.out;
  // The five frames of the session start and their replies take about 29 ms
  // on the line at 38400 bit/s.
  const double total = std::stod(m[1].str());
  // The lower limit sits a little under the line time, so a total that left out most of the
  // waiting would fail. The upper one leaves room for a busy machine. The time per exchange is
  // matched in form but not compared.
  EXPECT_GT(total, 25.0);
  EXPECT_LT(total, 1000.0);
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace tovrex
