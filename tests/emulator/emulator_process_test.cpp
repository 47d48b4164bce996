// EmulatorProcess, the launcher every integration test uses.

#include "support/emulator_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "emulator/host_line.h"
#include "support/temp_folder.h"

namespace tovrex::emulator_test {
namespace {

TEST(EmulatorProcess, GivesATerminalDeviceAndALogThatGoesAwayWithIt) {
  std::string log;
  {
    EmulatorProcess emulator({"--pictures", "1"});
    EXPECT_TRUE(emulator.Running());
    HostLine host(emulator.Device());
    log = emulator.LogPath();
    EXPECT_EQ(access(log.c_str(), F_OK), 0);
    // Opening the line sends no frame, so this wait has to run out its 50 ms; the reset below
    // supplies the first one.
    EXPECT_FALSE(emulator.WaitForHostFrames(1, 50ms));
    host.Reset();
    EXPECT_TRUE(emulator.WaitForHostFrames(1, 2s));
    // The frame exactly as HostLine::Reset writes it: 85 + 7B is 100 hex, so sequence and checksum
    // add up to 0 modulo 256.
    EXPECT_EQ(emulator.HostFrames(), std::vector<std::string>{"C0 85 7B C1"});
  }
  // The block's end has destroyed the emulator; log is declared outside it so that the path can
  // still be asked about.
  EXPECT_NE(access(log.c_str(), F_OK), 0);
}

TEST(EmulatorProcess, StopClosesTheLine) {
  EmulatorProcess emulator({"--pictures", "1"});
  HostLine host(emulator.Device());
  EXPECT_FALSE(host.Reset().empty());
  EXPECT_EQ(emulator.Stop(), std::optional<int>(0));
  EXPECT_FALSE(emulator.Running());
  // The host keeps its own descriptor open across Stop, so the hang-up is seen from the host's
  // side.
  EXPECT_TRUE(host.WaitForHangUp(2s));
}

TEST(EmulatorProcess, LinkPathStandsForTheDeviceWhileItRuns) {
  testing::TempFolder folder;
  const std::string link = folder / "camera";
  {
    EmulatorProcess emulator({"--link", link});
    EXPECT_EQ(emulator.Device(), link);
    struct stat info {};
    // lstat describes the link itself, where stat would follow it to the terminal and S_ISLNK
    // could not hold. It is asserted because info is filled in only on success.
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    HostLine host(link);
    EXPECT_FALSE(host.Reset().empty());
  }
  struct stat info {};
  // A dangling link would still satisfy lstat, so failure here means that the name itself is gone,
  // not just its target.
  EXPECT_NE(lstat(link.c_str(), &info), 0);
}

TEST(EmulatorProcess, KeepsALogTheCallerNames) {
  testing::TempFolder folder;
  const std::string log = folder / "frames.log";
  {
    EmulatorProcess emulator({"--log", log});
    EXPECT_EQ(emulator.LogPath(), log);
    HostLine host(emulator.Device());
    host.Reset();
    EXPECT_TRUE(emulator.WaitForHostFrames(1));
  }
  // The folder outlives the block, so the file's presence depends on the emulator alone: a log
  // named by the caller stays, unlike the one in the first test.
  EXPECT_EQ(access(log.c_str(), F_OK), 0);
}

// Usage errors end the emulator with status 64 before it prints a device.
// Whether the terminal is marked for exclusive use, asked through a
// descriptor kept open the whole time (a close is what the emulator watches).
bool Exclusive(int fd) {
  int exclusive = 0;
  // A failed query also reads as not exclusive, so the test first expects true from the same
  // descriptor before it waits for false.
  return ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

TEST(EmulatorProcess, HostThatIsKilledLeavesTheLineFreeForTheNext) {
  // A host killed while it holds the line exclusively never lets go of it;
  // a real device is free once its program has gone, and so is the
  // emulator's line.
  EmulatorProcess emulator({"--pictures", "1"});
  // Opened before the child marks the line, since TIOCEXCL makes later opens by an unprivileged
  // process fail with EBUSY.
  const int probe = ::open(emulator.Device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(probe, 0);
  // The child sends one byte through this pipe after trying to take the line, so the kill cannot
  // come before the line is held.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t host = ::fork();
  if (host == 0) {
    const int fd = ::open(emulator.Device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    const char ok = fd >= 0 && ::ioctl(fd, TIOCEXCL) == 0 ? 'y' : 'n';
    (void)!::write(ready[1], &ok, 1);
    ::pause();
    ::_exit(0);
  }
  char ok = 'n';
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_EQ(ok, 'y');
  EXPECT_TRUE(Exclusive(probe));
  ::kill(host, SIGKILL);
  ::waitpid(host, nullptr, 0);
  bool free = false;
  // The mark is cleared some time after the child's death, so it is polled: 500 rounds of 10 ms
  // give it about five seconds.
  for (int i = 0; i < 500 && !free; ++i) {
    free = !Exclusive(probe);
    if (!free) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(free);
  ::close(probe);
}

class EmulatorUsageTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(EmulatorUsageTest, RefusesToStart) {
  try {
    EmulatorProcess emulator(GetParam());
    // Getting here means the constructor did not throw. FAIL records that and returns from the
    // test; an exception not derived from std::runtime_error would also fail it, as uncaught.
    FAIL() << "started";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("exit status 64"), std::string::npos) << error.what();
  }
}

// Each vector is one whole command line and becomes one test. Some are wrong on their own, such as
// --pictures without its value; others are refused as a combination.
INSTANTIATE_TEST_SUITE_P(
    Arguments, EmulatorUsageTest,
    ::testing::Values(
        std::vector<std::string>{"--frobnicate"}, std::vector<std::string>{"--pictures"},
        std::vector<std::string>{"--pictures", "256"}, std::vector<std::string>{"--pictures", "x"},
        std::vector<std::string>{"--numbers", "1,,2"}, std::vector<std::string>{"--numbers", "300"},
        std::vector<std::string>{"--pictures", "3", "--numbers", "1,2"},
        std::vector<std::string>{"--pictures", "1", "--picture-size", "300"},
        std::vector<std::string>{"--picture-size", "16777340"},
        std::vector<std::string>{"--speed", "4800"}, std::vector<std::string>{"--uart"},
        std::vector<std::string>{"--adapter-latency", "16"},
        std::vector<std::string>{"--speed", "9600", "--uart", "--adapter-latency", "16"},
        std::vector<std::string>{"--speed", "9600", "--adapter-latency", "0"},
        std::vector<std::string>{"--fifo", "14"},
        std::vector<std::string>{"--speed", "9600", "--fifo", "5"},
        std::vector<std::string>{"--speed", "9600", "--fifo", "8", "--uart"},
        std::vector<std::string>{"--speed", "9600", "--burst-bytes", "0"},
        std::vector<std::string>{"--speed", "9600", "--burst-bytes", "32", "--adapter-latency",
                                 "1"},
        std::vector<std::string>{"--camera-speed", "4800"},
        std::vector<std::string>{"--no-answer=nothing"}, std::vector<std::string>{"--echo"},
        std::vector<std::string>{"--echo=status@0"},
        std::vector<std::string>{"--bad-checksum=status@x"},
        std::vector<std::string>{"--wrong-length=1@"},
        std::vector<std::string>{"--pictures", "1", "--store", "/tmp"},
        std::vector<std::string>{"--store", "/nonexistent/folder"}));

}  // namespace
}  // namespace tovrex::emulator_test
