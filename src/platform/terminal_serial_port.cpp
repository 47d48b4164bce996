#include "platform/terminal_serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "common/debug_output.h"
#include "platform/port_holders.h"

namespace tovrex {
namespace {

// Longest time a write may take to reach the system. Host frames are short,
// and the system takes them into its own buffer long before the line sends.
constexpr auto kWriteTime = std::chrono::seconds(5);
// The sleep after a request is written (well under the time of its shortest
// frame on the line at any rate the camera speaks).
constexpr auto kGiveWay = std::chrono::nanoseconds(50'000);

std::string SystemReason(int error) { return std::strerror(error); }

speed_t SpeedOf(int bitsPerSecond) {
  switch (bitsPerSecond) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return 0;
  }
}

timespec TimespecOf(Duration d) {
  if (d < Duration::zero()) d = Duration::zero();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

PortOpenResult Failure(PortOpenFailure kind, int code, const std::string& device,
                       const std::string& reason) {
  PortOpenResult r;
  r.failure = kind;
  r.code = code;
  r.device = device;
  r.reason = reason;
  r.detail = device + ": " + reason;
  return r;
}

}  // namespace

std::vector<std::string> TerminalSerialPort::DefaultLockFolders() { return SerialLockFolders(); }

TerminalSerialPort::TerminalSerialPort(LowLatencyControl& lowLatency,
                                       std::vector<std::string> lockFolders)
    : lowLatency_(lowLatency), lockFolders_(std::move(lockFolders)) {}

TerminalSerialPort::~TerminalSerialPort() { Close(); }

void TerminalSerialPort::ApplySettings(const LineSettings& settings) {
  settings_ = settings;
  if (fd_ < 0) return;
  std::string reason;
  if (!SetLine(settings, reason))
    DebugLine("line settings not taken by " + device_ + ": " + reason);
}

bool TerminalSerialPort::SetLine(const LineSettings& s, std::string& reason) {
  termios t = line_;
  ::cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | CSIZE | PARENB | PARODD | CSTOPB);
  switch (s.dataBits) {
    case 5:
      t.c_cflag |= CS5;
      break;
    case 6:
      t.c_cflag |= CS6;
      break;
    case 7:
      t.c_cflag |= CS7;
      break;
    default:
      t.c_cflag |= CS8;
  }
  // Without parity a byte that arrives damaged (a framing error) is dropped,
  // not handed over as a zero byte; with parity it is checked.
  if (s.parity == LineSettings::Parity::None) {
    t.c_iflag &= ~static_cast<tcflag_t>(PARMRK | INPCK);
    t.c_iflag |= IGNPAR;
  } else {
    t.c_iflag &= ~static_cast<tcflag_t>(IGNPAR | PARMRK);
    t.c_iflag |= INPCK;
    t.c_cflag |= PARENB;
  }
  if (s.parity == LineSettings::Parity::Odd) t.c_cflag |= PARODD;
  if (s.stopBits == 2) t.c_cflag |= CSTOPB;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  const speed_t speed = SpeedOf(s.bitsPerSecond);
  if (speed == 0) {
    reason = "no such line speed: " + std::to_string(s.bitsPerSecond);
    return false;
  }
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  if (::tcsetattr(fd_, TCSANOW, &t) != 0) {
    reason = SystemReason(errno);
    return false;
  }
  line_ = t;
  return true;
}

PortOpenResult TerminalSerialPort::InUse(int fd, const std::string& reason,
                                         std::vector<PortHolder> holders) {
  if (fd >= 0) ::close(fd);
  PortOpenResult r = Failure(PortOpenFailure::Raised, kPortInUse, device_, reason);
  r.inUse = true;
  // The holder of the lock is the one that counts; without one, every process
  // that has the device open.
  if (holders.empty()) holders = OpenHolders(device_);
  r.holders = std::move(holders);
  return r;
}

PortOpenResult TerminalSerialPort::Open() {
  if (fd_ >= 0) {
    return Failure(PortOpenFailure::Raised, kPortInUse, device_, "the port is already open");
  }
  lineLost_ = false;
  pending_.clear();

  if (const auto lock = LiveLockFileHolder(device_, lockFolders_)) {
    return InUse(-1, "locked by " + lock->file, {lock->holder});
  }
  const int fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    switch (error) {
      case ENOENT:
      case ENODEV:
      case ENXIO:
        return Failure(PortOpenFailure::Raised, kPortMissing, device_, SystemReason(error));
      case EACCES:
      case EPERM: {
        PortOpenResult r =
            Failure(PortOpenFailure::Raised, kPortNoPermission, device_, SystemReason(error));
        r.permissionDenied = true;
        return r;
      }
      case EBUSY:
        // Another program opened it exclusively. The one that holds its lock
        // is named when there is one: other processes may have the device
        // open without using the line (the far end of a pseudo-terminal).
        return InUse(-1, SystemReason(error), LockHolders(device_));
      default:
        return Failure(PortOpenFailure::Raised, kPortSystemFailure, device_, SystemReason(error));
    }
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    return InUse(fd, "locked by another program", LockHolders(device_));
  }
  // What the exclusive open would refuse others: a terminal that cannot do it
  // still works.
  if (::ioctl(fd, TIOCEXCL) != 0) DebugLine("no exclusive open on " + device_);

  if (::tcgetattr(fd, &saved_) != 0) {
    const int error = errno;
    ::close(fd);
    return Failure(PortOpenFailure::Status, kPortNotALine, device_,
                   "not a terminal (" + SystemReason(error) + ")");
  }
  fd_ = fd;
  line_ = saved_;
  std::string reason;
  if (!SetLine(settings_, reason)) {
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
    return Failure(PortOpenFailure::Status, kPortNotALine, device_,
                   "the line format was not taken (" + reason + ")");
  }
  // The camera's interface may draw on DTR and RTS. A pseudo-terminal has no
  // modem lines and refuses them, which must not fail the opening.
  int lines = TIOCM_DTR | TIOCM_RTS;
  if (::ioctl(fd_, TIOCMBIS, &lines) != 0) DebugLine("line controls not taken by " + device_);
  ::tcflush(fd_, TCIOFLUSH);
  TurnOnLowLatency();
  PortOpenResult opened;
  opened.device = device_;
  return opened;
}

void TerminalSerialPort::TurnOnLowLatency() {
  lowLatencyState_ = LowLatency::NotSupported;
  const std::optional<bool> on = lowLatency_.Get(fd_);
  if (!on) return;
  if (*on) {
    lowLatencyState_ = LowLatency::AlreadyOn;
  } else if (lowLatency_.Set(fd_, true)) {
    lowLatencyState_ = LowLatency::TurnedOn;
  } else {
    lowLatencyState_ = LowLatency::Refused;
    DebugLine("low latency refused by the driver of " + device_);
  }
}

void TerminalSerialPort::Close() {
  if (fd_ < 0) return;
  // The device is left as it was found, for whoever uses it next.
  if (!lineLost_) {
    if (lowLatencyState_ == LowLatency::TurnedOn) lowLatency_.Set(fd_, false);
    ::tcsetattr(fd_, TCSANOW, &saved_);
  }
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
  lowLatencyState_ = LowLatency::NotSupported;
  pending_.clear();
  lineLost_ = false;
}

bool TerminalSerialPort::Write(const Bytes& bytes) {
  if (fd_ < 0 || lineLost_) return false;
  const auto deadline = std::chrono::steady_clock::now() + kWriteTime;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      if (done == bytes.size()) GiveWayAfterWrite();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      DebugLine("write to " + device_ + ": " + SystemReason(errno));
      lineLost_ = true;
      return false;
    }
    // The system's buffer is full: wait for room.
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= Duration::zero()) return false;
    pollfd p{fd_, POLLOUT, 0};
    const timespec wait = TimespecOf(left);
    if (::ppoll(&p, 1, &wait, nullptr) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      lineLost_ = true;
      return false;
    }
  }
  return true;
}

void TerminalSerialPort::GiveWayAfterWrite() {
  // Nothing can come back before the bytes written have crossed the line.
  // Where the system passes them on in a worker of its own (a
  // pseudo-terminal, some adapters' drivers), that worker may be waiting for
  // this processor: a short sleep lets it run before the work that follows a
  // request, at no cost on the line.
  const timespec pause{0, kGiveWay.count()};
  ::nanosleep(&pause, nullptr);
}

void TerminalSerialPort::ReadIntoPending() {
  if (fd_ < 0 || lineLost_) return;
  std::uint8_t buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got > 0) {
      pending_.insert(pending_.end(), buffer, buffer + got);
      if (static_cast<std::size_t>(got) < sizeof buffer) return;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // With a minimum of one byte or more, a read that finds nothing says so;
    // one that reads 0 bytes is the end of the line (a hang-up), and an error
    // other than that (EIO) is a device that is gone.
    DebugLine("line lost on " + device_ + ": " +
              (got == 0 ? std::string("end of file") : SystemReason(errno)));
    lineLost_ = true;
    return;
  }
}

std::size_t TerminalSerialPort::BytesWaiting() {
  if (pending_.empty()) ReadIntoPending();
  return pending_.size();
}

Bytes TerminalSerialPort::ReadAll() {
  if (pending_.empty()) ReadIntoPending();
  Bytes bytes;
  bytes.swap(pending_);
  return bytes;
}

bool TerminalSerialPort::SetMinimum(std::size_t count) {
  const auto minimum = static_cast<cc_t>(std::clamp<std::size_t>(count, 1, kLargestWaitCount));
  if (line_.c_cc[VMIN] == minimum) return true;
  termios t = line_;
  t.c_cc[VMIN] = minimum;
  if (::tcsetattr(fd_, TCSANOW, &t) != 0) {
    DebugLine("minimum count not taken by " + device_ + ": " + SystemReason(errno));
    return false;
  }
  line_ = t;
  return true;
}

bool TerminalSerialPort::WaitForBytes(Duration timeout) {
  if (fd_ < 0 || lineLost_) return !pending_.empty();
  if (!pending_.empty()) return true;
  SetMinimum(1);
  return WaitReadable(timeout);
}

bool TerminalSerialPort::WaitForCount(std::size_t count, Duration timeout) {
  const std::size_t wanted = std::clamp<std::size_t>(count, 1, kLargestWaitCount);
  if (fd_ < 0 || lineLost_ || pending_.size() >= wanted) return pending_.size() >= wanted;
  // What was read already counts: the system is asked for the rest.
  SetMinimum(wanted - pending_.size());
  return WaitReadable(timeout);
}

bool TerminalSerialPort::WaitReadable(Duration timeout) {
  pollfd p{fd_, POLLIN, 0};
  const timespec wait = TimespecOf(timeout);
  // An interrupted wait (a signal to stop) returns early; the caller looks.
  const int ready = ::ppoll(&p, 1, &wait, nullptr);
  if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    // Whatever is still there is read before the line counts as lost.
    ReadIntoPending();
    if (pending_.empty()) lineLost_ = true;
  }
  return ready > 0 || !pending_.empty();
}

void TerminalSerialPort::Sleep(Duration duration) {
  const timespec wait = TimespecOf(duration);
  // A signal (a request to stop) ends the sleep; the caller looks then.
  ::clock_nanosleep(CLOCK_MONOTONIC, 0, &wait, nullptr);
}

void TerminalSerialPort::DiscardInput() {
  pending_.clear();
  if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
}

bool TerminalSerialPort::LineLost() {
  if (fd_ < 0) return true;
  if (lineLost_) return true;
  pollfd p{fd_, 0, 0};
  if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    ReadIntoPending();
    if (pending_.empty()) lineLost_ = true;
  }
  return lineLost_;
}

}  // namespace tovrex
