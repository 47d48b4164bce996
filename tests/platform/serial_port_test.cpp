// The real serial port against a pseudo-terminal whose other side the test
// holds: what the camera link relies on, on a real tty.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/port_holders.h"
#include "platform/terminal_serial_port.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

using Seconds = std::chrono::duration<double>;

double Since(std::chrono::steady_clock::time_point start) {
  return Seconds(std::chrono::steady_clock::now() - start).count();
}

// The far side of a pseudo-terminal: the test writes what a camera would send
// and reads what the host wrote.
class PtyPair {
 public:
  PtyPair() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    device_ = ::ptsname(master_);
  }
  ~PtyPair() { CloseMaster(); }
  bool ok() const { return master_ >= 0 && !device_.empty(); }
  const std::string& Device() const { return device_; }
  int Master() const { return master_; }

  void Send(const Bytes& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the host wrote, collected for up to `seconds`.
  Bytes Receive(std::size_t count, double seconds = 2.0) {
    Bytes out;
    const auto start = std::chrono::steady_clock::now();
    while (out.size() < count && Since(start) < seconds) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      std::uint8_t buffer[256];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.insert(out.end(), buffer, buffer + n);
    }
    return out;
  }
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string device_;
};

using namespace std::chrono_literals;

class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal available";
    port.ApplySettings(LineSettings{38400});
    port.SetDevice(pty.Device());
  }

  PtyPair pty;
  TerminalSerialPort port;
};

TEST_F(SerialPortTest, OpensATypedPseudoTerminalPathInRawMode) {
  // A pty has no modem lines; refusing DTR and RTS must not fail the opening.
  const PortOpenResult r = port.Open();
  ASSERT_EQ(r.failure, PortOpenFailure::None) << r.detail;
  EXPECT_TRUE(port.IsOpen());
  EXPECT_EQ(port.Device(), pty.Device());
  EXPECT_FALSE(port.LineLost());

  termios tio{};
  ASSERT_EQ(::tcgetattr(pty.Master(), &tio), 0);  // the slave's settings
  EXPECT_EQ(::cfgetispeed(&tio), static_cast<speed_t>(B38400));
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);  // no echo of the host's frames
  // Reads never block, and a wait wakes for a byte until told otherwise.
  EXPECT_EQ(tio.c_cc[VMIN], 1);
  EXPECT_EQ(tio.c_cc[VTIME], 0);

  port.ApplySettings(LineSettings{9600});
  ASSERT_EQ(::tcgetattr(pty.Master(), &tio), 0);
  EXPECT_EQ(::cfgetispeed(&tio), static_cast<speed_t>(B9600));
}

TEST_F(SerialPortTest, WriteReachesTheLineBeforeItReturns) {
  ASSERT_EQ(port.Open().failure, PortOpenFailure::None);
  const Bytes frame{0xC0, 0x85, 0x7B, 0xC1};
  ASSERT_TRUE(port.Write(frame));
  // Nothing pumps events here: the bytes must already be with the system.
  EXPECT_EQ(HexText(pty.Receive(frame.size(), 0.5)), HexText(frame));
}

TEST_F(SerialPortTest, BytesWaitingLooksAtTheLineWithoutAnEventLoop) {
  ASSERT_EQ(port.Open().failure, PortOpenFailure::None);
  EXPECT_EQ(port.BytesWaiting(), 0u);
  pty.Send({0xC0, 0x11, 0x00, 0xEF, 0xC1});
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(port.BytesWaiting(), 5u);
  EXPECT_EQ(HexText(port.ReadAll()), "C0 11 00 EF C1");
  EXPECT_EQ(port.BytesWaiting(), 0u);
}

TEST_F(SerialPortTest, EveryByteIsHandedOverOnceInOrder) {
  ASSERT_EQ(port.Open().failure, PortOpenFailure::None);
  pty.Send({0x01, 0x02, 0x03});
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_EQ(port.BytesWaiting(), 3u);
  // More comes between the look and the read; the read takes it too.
  pty.Send({0x04, 0x05});
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  Bytes all = port.ReadAll();
  for (int i = 0; i < 20 && all.size() < 5; ++i) {
    port.WaitForBytes(10ms);
    if (port.BytesWaiting() > 0) Append(all, port.ReadAll());
  }
  EXPECT_EQ(HexText(all), "01 02 03 04 05");
  EXPECT_EQ(port.BytesWaiting(), 0u);
}

TEST_F(SerialPortTest, WaitForBytesWakesWhenBytesArrive) {
  ASSERT_EQ(port.Open().failure, PortOpenFailure::None);
  std::thread camera([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pty.Send({0x42});
  });
  const auto start = std::chrono::steady_clock::now();
  const bool arrived = port.WaitForBytes(5s);
  const double waited = Since(start);
  camera.join();
  EXPECT_TRUE(arrived);
  EXPECT_LT(waited, 2.0);
  EXPECT_EQ(port.BytesWaiting(), 1u);
}

TEST_F(SerialPortTest, WaitForCountWakesOnlyOnceTheCountIsThere) {
  ASSERT_EQ(port.Open().failure, PortOpenFailure::None);
  pty.Send({0x01, 0x02, 0x03});
  // Three bytes are there, five are asked for: the system does not report the
  // line readable, however long the machine takes.
  EXPECT_FALSE(port.WaitForCount(5, 100ms));
  termios tio{};
  ASSERT_EQ(::tcgetattr(pty.Master(), &tio), 0);
  EXPECT_EQ(tio.c_cc[VMIN], 5);
  pty.Send({0x04, 0x05});
  EXPECT_TRUE(port.WaitForCount(5, 5s));
  EXPECT_EQ(HexText(port.ReadAll()), "01 02 03 04 05");
  // A wait for any byte goes back to a minimum of one.
  pty.Send({0x06});
  EXPECT_TRUE(port.WaitForBytes(5s));
  ASSERT_EQ(::tcgetattr(pty.Master(), &tio), 0);
  EXPECT_EQ(tio.c_cc[VMIN], 1);
  EXPECT_EQ(HexText(port.ReadAll()), "06");
}

TEST_F(SerialPortTest, ReadDuringAWaitForACountTakesWhatIsThere) {
  // The minimum count holds back no read: what has come is handed over at
  // once, and the rest is asked of the system.
  ASSERT_EQ(port.Open().failure, PortOpenFailure::None);
  pty.Send({0x01, 0x02});
  EXPECT_FALSE(port.WaitForCount(200, 100ms));
  EXPECT_EQ(HexText(port.ReadAll()), "01 02");
  EXPECT_EQ(port.BytesWaiting(), 0u);
  EXPECT_FALSE(port.LineLost());
  // Counts beyond what the system can wait for are cut to it.
  EXPECT_FALSE(port.WaitForCount(4096, 10ms));
  termios tio{};
  ASSERT_EQ(::tcgetattr(pty.Master(), &tio), 0);
  EXPECT_EQ(tio.c_cc[VMIN], kLargestWaitCount);
}

TEST_F(SerialPortTest, HangUpEndsAWaitForACount) {
  ASSERT_EQ(port.Open().failure, PortOpenFailure::None);
  EXPECT_FALSE(port.WaitForCount(100, 10ms));
  pty.CloseMaster();
  const auto start = std::chrono::steady_clock::now();
  port.WaitForCount(100, 30s);
  EXPECT_LT(Since(start), 20.0);
  EXPECT_TRUE(port.LineLost());
}

TEST_F(SerialPortTest, ClosingPutsBackTheCountTheDeviceHad) {
  ASSERT_EQ(port.Open().failure, PortOpenFailure::None);
  EXPECT_FALSE(port.WaitForCount(9, 10ms));
  port.Close();
  termios tio{};
  ASSERT_EQ(::tcgetattr(pty.Master(), &tio), 0);
  EXPECT_NE(tio.c_cc[VMIN], 9);
}

TEST_F(SerialPortTest, WaitForBytesSleepsWhenNothingComes) {
  ASSERT_EQ(port.Open().failure, PortOpenFailure::None);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(port.WaitForBytes(60ms));
  EXPECT_GE(Since(start), 0.05);
  EXPECT_FALSE(port.LineLost());
}

TEST_F(SerialPortTest, HungUpLineIsLostAndNeverWaitedOn) {
  ASSERT_EQ(port.Open().failure, PortOpenFailure::None);
  pty.CloseMaster();
  // The hung-up tty reads 0 bytes at once; that must not pass for "no data yet".
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5 && !port.LineLost(); ++i) port.WaitForBytes(10ms);
  EXPECT_TRUE(port.LineLost());
  EXPECT_LT(Since(start), 1.0);
  EXPECT_EQ(port.BytesWaiting(), 0u);
  EXPECT_FALSE(port.Write({0xC0, 0x00, 0x03, 0x02, 0xFB, 0xC1}));
}

TEST_F(SerialPortTest, ClosedPortDeliversNothing) {
  ASSERT_EQ(port.Open().failure, PortOpenFailure::None);
  port.Close();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_TRUE(port.LineLost());
  EXPECT_FALSE(port.Write({0x01}));
  // And it opens again.
  EXPECT_EQ(port.Open().failure, PortOpenFailure::None);
  EXPECT_FALSE(port.LineLost());
}

TEST_F(SerialPortTest, MissingDeviceIsRaised) {
  port.SetDevice("/dev/tovrex-no-such-port");
  const PortOpenResult r = port.Open();
  EXPECT_EQ(r.failure, PortOpenFailure::Raised);
  EXPECT_EQ(r.code, kPortMissing);
  EXPECT_FALSE(r.permissionDenied);
  EXPECT_FALSE(r.inUse);
  EXPECT_EQ(r.detail, "/dev/tovrex-no-such-port: No such file or directory");
  EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialPortTest, PortHeldByAnotherIsInUseNotAPermissionProblem) {
  TerminalSerialPort other;
  other.ApplySettings(LineSettings{38400});
  other.SetDevice(pty.Device());
  ASSERT_EQ(other.Open().failure, PortOpenFailure::None);
  const PortOpenResult r = port.Open();
  EXPECT_EQ(r.failure, PortOpenFailure::Raised);
  EXPECT_EQ(r.code, kPortInUse);
  EXPECT_TRUE(r.inUse);
  EXPECT_FALSE(r.permissionDenied);
  EXPECT_FALSE(port.IsOpen());
  // The holder is this very process (the other port of the test).
  ASSERT_FALSE(r.holders.empty()) << r.detail;
  EXPECT_EQ(r.holders.front().pid, ::getpid());
  // Once the other lets go, the port opens.
  other.Close();
  EXPECT_EQ(port.Open().failure, PortOpenFailure::None);
}

TEST_F(SerialPortTest, DeviceIsOpenedExclusivelyAndLetGoAtClose) {
  ASSERT_EQ(port.Open().failure, PortOpenFailure::None);
  // Another open is refused by the terminal driver, or (for root, whom it
  // does not refuse) finds the device marked exclusive and locked.
  const int fd = ::open(pty.Device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    EXPECT_EQ(errno, EBUSY);
  } else {
    int exclusive = 0;
    EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
  }
  port.Close();
  const int again = ::open(pty.Device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(again, 0) << std::strerror(errno);
  int exclusive = 1;
  EXPECT_EQ(::ioctl(again, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  EXPECT_EQ(::flock(again, LOCK_EX | LOCK_NB), 0);
  ::close(again);
}

// A process of the test that holds the device with a flock, as another copy
// of the program would.
class Holder {
 public:
  explicit Holder(const std::string& device) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
      (void)!::write(ready[1], &ok, 1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char ok = 'n';
    (void)!::read(ready[0], &ok, 1);
    ::close(ready[0]);
    holding_ = ok == 'y';
  }
  ~Holder() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool Holding() const { return holding_; }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool holding_ = false;
};

TEST_F(SerialPortTest, PortLockedByAnotherProcessNamesThatProcess) {
  const Holder holder(pty.Device());
  ASSERT_TRUE(holder.Holding());
  const PortOpenResult r = port.Open();
  EXPECT_EQ(r.failure, PortOpenFailure::Raised);
  EXPECT_EQ(r.code, kPortInUse);
  EXPECT_TRUE(r.inUse);
  ASSERT_EQ(r.holders.size(), 1u) << r.detail;
  EXPECT_EQ(r.holders[0].pid, holder.Pid());
  EXPECT_FALSE(r.holders[0].program.empty());
}

// Lock files of the serial kind in a folder of the test's own.
class LockFileTest : public SerialPortTest {
 protected:
  void LockFileOf(int pid) {
    std::ofstream(folder_ + "/" + SerialLockFileName(pty.Device())) << "      " << pid << "\n";
  }

  testing::TempFolder temp_{"locks"};
  std::string folder_ = temp_.String();
};

TEST_F(LockFileTest, LockFileOfAProcessThatIsGoneIsNoObstacle) {
  // A copy killed at the wrong moment leaves its lock file behind.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  LockFileOf(gone);
  TerminalSerialPort mine(SystemLowLatencyControl(), {folder_});
  mine.ApplySettings(LineSettings{38400});
  mine.SetDevice(pty.Device());
  const PortOpenResult r = mine.Open();
  EXPECT_EQ(r.failure, PortOpenFailure::None) << r.detail;
  EXPECT_TRUE(mine.IsOpen());
  // The other program's file is left where it is.
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/" + SerialLockFileName(pty.Device())));
}

TEST_F(LockFileTest, LockFileOfALiveProcessNamesIt) {
  const pid_t live = ::fork();
  if (live == 0) {
    ::pause();
    ::_exit(0);
  }
  LockFileOf(live);
  TerminalSerialPort mine(SystemLowLatencyControl(), {folder_});
  mine.SetDevice(pty.Device());
  const PortOpenResult r = mine.Open();
  ::kill(live, SIGKILL);
  ::waitpid(live, nullptr, 0);
  EXPECT_EQ(r.failure, PortOpenFailure::Raised);
  EXPECT_EQ(r.code, kPortInUse);
  EXPECT_TRUE(r.inUse);
  EXPECT_FALSE(r.permissionDenied);
  ASSERT_EQ(r.holders.size(), 1u);
  EXPECT_EQ(r.holders[0].pid, live);
  EXPECT_FALSE(mine.IsOpen());
}

TEST_F(LockFileTest, LockFileOlderThanTheProcessOfItsNumberIsNoObstacle) {
  // The program that wrote the file has ended and its number went to another
  // process later on.
  const pid_t later = ::fork();
  if (later == 0) {
    ::pause();
    ::_exit(0);
  }
  LockFileOf(later);
  const std::string file = folder_ + "/" + SerialLockFileName(pty.Device());
  const timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), anHourAgo, 0), 0);
  TerminalSerialPort mine(SystemLowLatencyControl(), {folder_});
  mine.ApplySettings(LineSettings{38400});
  mine.SetDevice(pty.Device());
  const PortOpenResult r = mine.Open();
  ::kill(later, SIGKILL);
  ::waitpid(later, nullptr, 0);
  EXPECT_EQ(r.failure, PortOpenFailure::None) << r.detail;
  EXPECT_TRUE(mine.IsOpen());
}

TEST(SerialLockFile, NameFollowsTheDevicePathBelowDev) {
  EXPECT_EQ(SerialLockFileName("/dev/tovrex-none/ttyUSB7"), "LCK..tovrex-none_ttyUSB7");
  EXPECT_EQ(SerialLockFileName("/dev/ttyS0"), "LCK..ttyS0");
  EXPECT_EQ(SerialLockFileName("/tmp/tovrex-no-such-link"), "LCK..tovrex-no-such-link");
}

TEST_F(SerialPortTest, OpeningTwiceIsRaised) {
  ASSERT_EQ(port.Open().failure, PortOpenFailure::None);
  EXPECT_EQ(port.Open().failure, PortOpenFailure::Raised);
  EXPECT_TRUE(port.IsOpen());
}

TEST_F(SerialPortTest, DeviceTheUserMayNotOpenIsAPermissionFailure) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user 'nobody'";
  ASSERT_EQ(::chmod(pty.Device().c_str(), 0600), 0);
  ASSERT_EQ(::chown(pty.Device().c_str(), 0, 0), 0);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
        ::setuid(nobody->pw_uid) != 0) {
      ::_exit(10);
    }
    TerminalSerialPort mine;
    mine.ApplySettings(LineSettings{38400});
    mine.SetDevice(pty.Device());
    const PortOpenResult r = mine.Open();
    if (r.failure != PortOpenFailure::Raised) ::_exit(11);
    ::_exit(r.permissionDenied ? 0 : 12);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setuid, 11 not raised, 12 not a permission failure";
}

// The driver of an adapter as the port sees it through the low-latency seam.
class RecordingLowLatency final : public LowLatencyControl {
 public:
  explicit RecordingLowLatency(std::optional<bool> on, bool refuses = false)
      : on_(on), refuses_(refuses) {}
  std::optional<bool> Get(int fd) override {
    calls.push_back("get");
    fds.push_back(fd);
    return on_;
  }
  bool Set(int fd, bool on) override {
    calls.push_back(on ? "on" : "off");
    fds.push_back(fd);
    if (refuses_) return false;
    on_ = on;
    return true;
  }
  std::optional<bool> State() const { return on_; }

  std::vector<std::string> calls;
  std::vector<int> fds;

 private:
  std::optional<bool> on_;
  bool refuses_;
};

class LowLatencyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal available";
  }
  // Opens a port over `control`, and shows that it carries bytes both ways.
  void OpenAndUse(TerminalSerialPort& port) {
    port.ApplySettings(LineSettings{38400});
    port.SetDevice(pty.Device());
    ASSERT_EQ(port.Open().failure, PortOpenFailure::None);
    ASSERT_TRUE(port.Write({0xC0, 0x85, 0x7B, 0xC1}));
    EXPECT_EQ(HexText(pty.Receive(4, 1.0)), "C0 85 7B C1");
    pty.Send({0xC0, 0x11, 0x85, 0x00, 0x6A, 0xC1});
    for (int i = 0; i < 100 && port.BytesWaiting() < 6; ++i) {
      port.WaitForBytes(std::chrono::seconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(port.BytesWaiting(), 6u);
    EXPECT_EQ(HexText(port.ReadAll()), "C0 11 85 00 6A C1");
  }

  PtyPair pty;
};

TEST_F(LowLatencyTest, IsAskedForOnOpenAndPutBackOnClose) {
  RecordingLowLatency driver(false);
  TerminalSerialPort port(driver);
  OpenAndUse(port);
  EXPECT_EQ(driver.calls, (std::vector<std::string>{"get", "on"}));
  EXPECT_EQ(port.LowLatencyState(), LowLatency::TurnedOn);
  EXPECT_EQ(driver.State(), true);
  ASSERT_FALSE(driver.fds.empty());
  EXPECT_GE(driver.fds.front(), 0);
  port.Close();
  EXPECT_EQ(driver.calls, (std::vector<std::string>{"get", "on", "off"}));
  EXPECT_EQ(driver.State(), false);
  // The setting went to the descriptor of the open port, not to another one.
  EXPECT_EQ(driver.fds[2], driver.fds[0]);
}

TEST_F(LowLatencyTest, IsPutBackWhenThePortGoesWithoutClose) {
  RecordingLowLatency driver(false);
  {
    TerminalSerialPort port(driver);
    OpenAndUse(port);
  }
  EXPECT_EQ(driver.calls.back(), "off");
  EXPECT_EQ(driver.State(), false);
}

TEST_F(LowLatencyTest, AdapterAlreadyLowIsLeftAsItIs) {
  RecordingLowLatency driver(true);
  TerminalSerialPort port(driver);
  OpenAndUse(port);
  EXPECT_EQ(port.LowLatencyState(), LowLatency::AlreadyOn);
  port.Close();
  EXPECT_EQ(driver.calls, (std::vector<std::string>{"get"}));
  EXPECT_EQ(driver.State(), true);
}

TEST_F(LowLatencyTest, DriverWithoutTheSettingIsUsedAsItIs) {
  RecordingLowLatency driver(std::nullopt);
  TerminalSerialPort port(driver);
  OpenAndUse(port);
  EXPECT_EQ(port.LowLatencyState(), LowLatency::NotSupported);
  port.Close();
  EXPECT_EQ(driver.calls, (std::vector<std::string>{"get"}));
}

TEST_F(LowLatencyTest, DriverThatRefusesIsUsedAsItIs) {
  RecordingLowLatency driver(false, true);
  TerminalSerialPort port(driver);
  OpenAndUse(port);
  EXPECT_EQ(port.LowLatencyState(), LowLatency::Refused);
  port.Close();
  // Nothing was changed, so nothing is put back.
  EXPECT_EQ(driver.calls, (std::vector<std::string>{"get", "on"}));
}

TEST_F(LowLatencyTest, PseudoTerminalHasNoSuchSettingAndStillWorks) {
  TerminalSerialPort port;  // the system's own control
  OpenAndUse(port);
  EXPECT_EQ(port.LowLatencyState(), LowLatency::NotSupported);
}

TEST_F(SerialPortTest, KnowsItsLineRateFromTheSettings) {
  EXPECT_EQ(port.BitsPerSecond(), 38400);
  port.ApplySettings(LineSettings{9600});
  EXPECT_EQ(port.BitsPerSecond(), 9600);
  ASSERT_EQ(port.Open().failure, PortOpenFailure::None);
  port.ApplySettings(LineSettings{19200});
  EXPECT_EQ(port.BitsPerSecond(), 19200);
}

TEST_F(SerialPortTest, SleepLetsTheBytesCollectAndLeavesThemWhole) {
  ASSERT_EQ(port.Open().failure, PortOpenFailure::None);
  std::thread camera([this] {
    for (int i = 0; i < 40; ++i) {
      pty.Send({static_cast<std::uint8_t>(0x20 + i)});
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  camera.join();
  port.Sleep(20ms);
  Bytes all;
  for (int i = 0; i < 100 && all.size() < 40; ++i) {
    if (port.BytesWaiting() > 0) Append(all, port.ReadAll());
    if (all.size() < 40) port.WaitForBytes(50ms);
  }
  ASSERT_EQ(all.size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(all[static_cast<std::size_t>(i)], 0x20 + i);
}

TEST_F(SerialPortTest, ReadThatFindsNothingIsNoEndOfTheLine) {
  // The line waits for one byte at the least, without a time: a read that
  // finds nothing says so, and the line is not taken for gone.
  ASSERT_EQ(port.Open().failure, PortOpenFailure::None);
  termios tio{};
  ASSERT_EQ(::tcgetattr(pty.Master(), &tio), 0);
  EXPECT_EQ(tio.c_cc[VMIN], 1);
  EXPECT_EQ(tio.c_cc[VTIME], 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(port.BytesWaiting(), 0u);
  EXPECT_FALSE(port.LineLost());
}

TEST_F(SerialPortTest, InputIsDiscardedOnRequest) {
  ASSERT_EQ(port.Open().failure, PortOpenFailure::None);
  pty.Send({0x01, 0x02, 0x03});
  ASSERT_TRUE(port.WaitForBytes(5s));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  port.DiscardInput();
  EXPECT_EQ(port.BytesWaiting(), 0u);
  pty.Send({0x04});
  ASSERT_TRUE(port.WaitForBytes(5s));
  EXPECT_EQ(HexText(port.ReadAll()), "04");
}

}  // namespace
}  // namespace tovrex
