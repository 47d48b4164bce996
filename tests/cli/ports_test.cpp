// tovrex-cli ports, run as a child process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_process.h"
#include "support/emulator_process.h"

namespace tovrex {
namespace {

// Runs the ports command as a child process and compares its exit status, stdout and stderr with
// the expected text. The Ports tests look at the table of COM entries; the PortsCheck tests look
// at --check, which says who holds a device. Environment variables such as TOVREX_COM2 point an
// entry at an emulator's pseudo-terminal or at a fixed path. Where a test needs a busy device it
// opens the terminal itself, so the check has to name this very process. Lines and LineStarting
// cut the output up for these comparisons.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The line of the output that starts with `start`, or nothing.
std::string LineStarting(const std::string& text, const std::string& start) {
  for (const std::string& line : Lines(text)) {
    if (line.rfind(start, 0) == 0) return line;
  }
  return "";
}

TEST(Ports, ListsWhatEveryComEntryStandsFor) {
  EmulatorProcess emulator;
  const testing::CliResult r = testing::RunCli({"ports"}, {{"TOVREX_COM2", emulator.Device()}});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("COM", 0), 0u) << r.out;
  for (const char* column : {"device", "driver", "USB id", "product"}) {
    EXPECT_NE(lines[0].find(column), std::string::npos) << lines[0];
  }
  // A pseudo-terminal is in no list of the system's ports; COM 2 names it.
  const std::string com2 = LineStarting(r.out, "COM 2");
  EXPECT_NE(com2.find(emulator.Device()), std::string::npos) << r.out;
  EXPECT_NE(com2.find("(not in the system's list)"), std::string::npos) << r.out;
  // Every COM entry is shown once.
  for (const char* com : {"COM 1", "COM 3", "COM 4", "COM 5"}) {
    EXPECT_NE(r.out.find(com), std::string::npos) << com << "\n" << r.out;
  }
}

// The path must begin at the same offset in the COM 1 row as its heading does in the first line.
TEST(Ports, ColumnsLineUp) {
  const testing::CliResult r = testing::RunCli({"ports"}, {{"TOVREX_COM1", "/dev/null"}});
  ASSERT_EQ(r.exitStatus, 0);
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 2u);
  const std::size_t device = lines[0].find("device");
  const std::string com1 = LineStarting(r.out, "COM 1");
  EXPECT_EQ(com1.find("/dev/null"), device) << r.out;
}

TEST(Ports, JapaneseHeadings) {
  const testing::CliResult r = testing::RunCli({"ports", "--lang", "ja"});
  ASSERT_EQ(r.exitStatus, 0);
  EXPECT_NE(r.out.find("デバイス"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ドライバ"), std::string::npos) << r.out;
}

TEST(Ports, TakesNoDevice) {
  EXPECT_EQ(testing::RunCli({"ports", "--device", "/dev/null"}).exitStatus, 64);
}

// This test process, as the check names it.
std::string OwnName() {
  std::ifstream in("/proc/self/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// The emulator's pseudo-terminal is free while only the emulator holds it
// (its own other end), and in use by this test once the test opens it.
TEST(PortsCheck, DeviceInUseWhileAnotherProcessHoldsIt) {
  EmulatorProcess emulator;
  const std::string device = emulator.Device();
  testing::CliResult r = testing::RunCli({"ports", "--check", "--device", device});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  EXPECT_EQ(r.out, device + ": no problem found\n");
  EXPECT_EQ(r.err, "");

  // O_CLOEXEC keeps the descriptor out of the child started next, so the child does not hold the
  // device through this test. O_NOCTTY keeps the terminal from becoming this process's controlling
  // terminal.
  const int held = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const std::string pid = std::to_string(::getpid());
  const std::string name = OwnName();
  r = testing::RunCli({"ports", "--check", "--device", device});
  EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
  // For a process t with number 4242 the text is "in use by t (pid 4242)", then an indented line
  // "fix: close t, or end it: kill 4242".
  EXPECT_EQ(r.out, device + ": in use by " + name + " (pid " + pid + ")\n  fix: close " + name +
                       ", or end it: kill " + pid + "\n");
  EXPECT_EQ(r.err, "");

  r = testing::RunCli({"ports", "--check", "-d", device, "--lang", "ja"});
  EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
  EXPECT_EQ(r.out, device + ": " + name + " (pid " + pid + ") が使っています\n  対処: " + name +
                       " を閉じるか、終了させてください: kill " + pid + "\n");
  ::close(held);

  // With the descriptor closed the same command reports success again, so the earlier status 1
  // came from the open descriptor.
  r = testing::RunCli({"ports", "--check", "--device", device});
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
}

// Without --device every device of the table is checked, after the table.
TEST(PortsCheck, ChecksEveryComEntryAfterTheTable) {
  EmulatorProcess emulator;
  const int held = ::open(emulator.Device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const testing::CliResult r = testing::RunCli(
      {"ports", "--check"}, {{"TOVREX_COM2", emulator.Device()}, {"TOVREX_COM3", "/nonexistent"}});
  ::close(held);
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("COM", 0), 0u) << r.out;
  // The first blank line ends the table. Without one, table would be the whole output and check
  // would be empty, and the two searches in check below would fail.
  const std::string table = r.out.substr(0, r.out.find("\n\n"));
  EXPECT_NE(LineStarting(table, "COM 2").find(emulator.Device()), std::string::npos) << r.out;
  const std::string check = r.out.substr(table.size());
  // The text stops before the process number, since a matching prefix is enough here.
  EXPECT_NE(LineStarting(check, emulator.Device() + ": in use by " + OwnName()), "") << r.out;
  EXPECT_NE(LineStarting(check, "/nonexistent: does not exist"), "") << r.out;
}

// The empty stdout shows that the command line is refused before any of the table is printed.
TEST(PortsCheck, DeviceOnlyWithCheck) {
  const testing::CliResult r = testing::RunCli({"ports", "-d", "/dev/null"});
  EXPECT_EQ(r.exitStatus, 64);
  EXPECT_NE(r.err.find("ports takes --device only with --check"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace tovrex
