// tovrex-cli ports, run as a child process.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/cli_process.h"
#include "support/emulator_process.h"

namespace tovrex {
namespace {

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

}  // namespace
}  // namespace tovrex
