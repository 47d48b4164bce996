#pragma once
// The serial port over the system's terminal interface (termios), the one
// owner of the device's descriptor. It opens any path to a terminal,
// including a pseudo-terminal that no port list shows.
//
// The device is held for this program alone: the terminal driver's exclusive
// open (TIOCEXCL) keeps other programs from opening it, and a flock keeps out
// every program that asks for one (root too, whom the exclusive open does not
// stop). No lock file is written; a lock file that a live process has left
// for the device (terminal programs write them) is respected, one of a process
// that no longer exists is not.
//
// The line is raw, with no time (VTIME 0) and a minimum of one byte (VMIN 1):
// a wait returns at the first byte that comes, and a read that finds nothing
// says so (EAGAIN), so that a read of 0 bytes is the end of the line. A wait
// for a count sets the minimum to that count for as long as it is wanted
// (`poll` then reports the line readable only once the count is there); a
// read still returns at once with what there is, the descriptor being
// non-blocking.

#include <termios.h>

#include <string>
#include <vector>

#include "platform/low_latency.h"
#include "platform/serial_port.h"

namespace tovrex {

class TerminalSerialPort final : public SerialPort {
 public:
  // `lowLatency` is asked for low latency when the port opens and puts the
  // old setting back when it closes. `lockFolders` are where lock files of
  // other programs are looked for.
  explicit TerminalSerialPort(LowLatencyControl& lowLatency = SystemLowLatencyControl(),
                              std::vector<std::string> lockFolders = DefaultLockFolders());
  ~TerminalSerialPort() override;
  TerminalSerialPort(const TerminalSerialPort&) = delete;
  TerminalSerialPort& operator=(const TerminalSerialPort&) = delete;

  void ApplySettings(const LineSettings& settings) override;
  int BitsPerSecond() const override { return settings_.bitsPerSecond; }
  void SetDevice(const std::string& device) override { device_ = device; }
  std::string Device() const override { return device_; }
  PortOpenResult Open() override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  // Hands the bytes to the system before it returns.
  bool Write(const Bytes& bytes) override;
  // One read of the descriptor, which never blocks.
  std::size_t BytesWaiting() override;
  Bytes ReadAll() override;
  bool WaitForBytes(Duration timeout) override;
  // The minimum count is changed only when it differs from the one set: a
  // change is a tcsetattr, which some USB adapters' drivers pass on to the
  // adapter.
  bool WaitForCount(std::size_t count, Duration timeout) override;
  void Sleep(Duration duration) override;
  void DiscardInput() override;
  // Also true for a port that is not open: it cannot deliver bytes either.
  bool LineLost() override;
  LowLatency LowLatencyState() const override { return lowLatencyState_; }

  static std::vector<std::string> DefaultLockFolders();

 private:
  PortOpenResult InUse(int fd, const std::string& reason, std::vector<PortHolder> holders);
  bool SetLine(const LineSettings& settings, std::string& reason);
  void ReadIntoPending();
  void GiveWayAfterWrite();
  // Sets the minimum count of the line (VMIN); false when it was not taken.
  bool SetMinimum(std::size_t count);
  bool WaitReadable(Duration timeout);
  void TurnOnLowLatency();

  LowLatencyControl& lowLatency_;
  std::vector<std::string> lockFolders_;
  LowLatency lowLatencyState_ = LowLatency::NotSupported;
  LineSettings settings_{};
  std::string device_;
  int fd_ = -1;
  termios saved_{};  // as the device was found, put back at Close()
  termios line_{};   // as it is now
  bool lineLost_ = false;
  Bytes pending_;  // read from the descriptor, not yet handed out
};

}  // namespace tovrex
