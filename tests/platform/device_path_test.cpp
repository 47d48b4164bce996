/*
 * Tests what a device name turns into and whether the file behind it may serve as a serial line.
 * The name tests run in a scratch folder made current, because a bare name means a file there if
 * one exists and a file under /dev if not. The refusal tests set up real files, links, a socket
 * and a pseudo-terminal, as the answer depends on what the path leads to. The current folder and
 * standard input belong to the whole process, so the tests that change them put them back.
 */
#include "platform/device_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

// A folder of its own that is the current folder for the length of a test.
class InScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(folder_);
  }
  // Leaves the scratch folder before temp_ is destroyed; otherwise the process would be left
  // standing in a folder that is gone.
  void TearDown() override { fs::current_path(previous_); }
  void Touch(const std::string& name) { std::ofstream(folder_ / name) << "x"; }

  testing::TempFolder temp_{"device-path"};
  // Initialised from temp_, so it has to be declared after it.
  fs::path folder_ = temp_.Path();
  fs::path previous_;
};

TEST_F(InScratchFolder, RelativePathsAreFromTheCurrentFolder) {
  const std::string here = fs::current_path().string();
  EXPECT_EQ(ResolveDevicePath("r/tty"), here + "/r/tty");
  // The parts are joined and not tidied: "./" and "../" stay in the result.
  EXPECT_EQ(ResolveDevicePath("./ttyUSB0"), here + "/./ttyUSB0");
  EXPECT_EQ(ResolveDevicePath("../x/ttyS0"), here + "/../x/ttyS0");
  // The file has to exist first: without it the bare name would become /dev/camera, as in the next
  // test.
  Touch("camera");
  EXPECT_EQ(ResolveDevicePath("camera"), here + "/camera");
}

TEST_F(InScratchFolder, BareNameThatIsNotHereIsUnderDev) {
  EXPECT_EQ(ResolveDevicePath("ttyUSB0"), "/dev/ttyUSB0");
  EXPECT_EQ(ResolveDevicePath("tty"), "/dev/tty");
}

TEST(DevicePath, AbsoluteAndEmptyStayAsTheyAre) {
  EXPECT_EQ(ResolveDevicePath("/dev/ttyUSB0"), "/dev/ttyUSB0");
  EXPECT_EQ(ResolveDevicePath("/tmp/x/camera"), "/tmp/x/camera");
  EXPECT_EQ(ResolveDevicePath(""), "");
}

TEST_F(InScratchFolder, WhatIsNoSerialLineIsRefused) {
  Touch("file");
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  fs::create_directory("folder");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The name is relative because sun_path is a short fixed array that a long scratch path might
  // not fit.
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", "socket");
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  // The kind is filled in only for NotCharacterDevice; for the other results it is expected to be
  // empty.
  const struct {
    const char* path;
    DeviceRefusal refusal;
    const char* kind;
  } cases[] = {
      {"file", DeviceRefusal::NotCharacterDevice, "regular file"},
      {"pipe", DeviceRefusal::NotCharacterDevice, "pipe"},
      {"folder", DeviceRefusal::NotCharacterDevice, "folder"},
      {"socket", DeviceRefusal::NotCharacterDevice, "socket"},
      {"/dev/tty", DeviceRefusal::ProgramTerminal, ""},
      {"/dev/null", DeviceRefusal::None, ""},
      // Opening says why a device that is not there cannot be used.
      {"missing", DeviceRefusal::None, ""},
  };
  for (const auto& c : cases) {
    const DeviceCheck check = CheckSerialDevice(c.path);
    EXPECT_EQ(check.refusal, c.refusal) << c.path;
    EXPECT_EQ(check.kind, c.kind) << c.path;
  }
  ::close(sock);
}

TEST_F(InScratchFolder, LinkToADeviceIsTheDevice) {
  fs::create_symlink("/dev/null", "camera");
  fs::create_symlink("/dev/tty", "terminal");
  EXPECT_EQ(CheckSerialDevice("camera").refusal, DeviceRefusal::None);
  EXPECT_EQ(CheckSerialDevice("terminal").refusal, DeviceRefusal::ProgramTerminal);
}

TEST(DevicePath, TheProgramsOwnTerminalIsRefused) {
  // A pseudo-terminal as standard input stands for the user's terminal.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave = ::ptsname(master);
  // The same path is accepted while it is not standard input, so the later refusal comes from that
  // alone.
  EXPECT_EQ(CheckSerialDevice(slave).refusal, DeviceRefusal::None);

  const int saved = ::dup(STDIN_FILENO);
  const int terminal = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ::dup2(terminal, STDIN_FILENO);
  // Kept in a variable and compared only after standard input is restored and the descriptors are
  // closed.
  const DeviceRefusal refusal = CheckSerialDevice(slave).refusal;
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  ::close(terminal);
  ::close(master);
  EXPECT_EQ(refusal, DeviceRefusal::ProgramTerminal);
}

TEST(DevicePath, OwnerGroupAndItsRights) {
  const auto null = DeviceOwnerGroup("/dev/null");
  ASSERT_TRUE(null);
  EXPECT_EQ(null->name, "root");
  EXPECT_TRUE(null->mayReadWrite);
  // A device that is not there gives an empty result, not a group without a name.
  EXPECT_FALSE(DeviceOwnerGroup("/dev/tovrex-no-such-device"));
}

}  // namespace
}  // namespace tovrex
