#pragma once
// The serial port over QSerialPort, on every system. It also opens typed paths
// that the system's port list does not show, such as a pseudo-terminal.

#include <memory>
#include <string>

#include "platform/low_latency.h"
#include "platform/serial_port.h"

class QSerialPort;

namespace tovrex {

class QtSerialPort final : public SerialPort {
 public:
  // `lowLatency` is asked for low latency when the port opens and puts the
  // old setting back when it closes.
  explicit QtSerialPort(LowLatencyControl& lowLatency = SystemLowLatencyControl());
  ~QtSerialPort() override;
  QtSerialPort(const QtSerialPort&) = delete;
  QtSerialPort& operator=(const QtSerialPort&) = delete;

  void ApplySettings(const LineSettings& settings) override;
  int BitsPerSecond() const override { return bitsPerSecond_; }
  void SetDevice(const std::string& device) override;
  std::string Device() const override;
  PortOpenResult Open() override;
  void Close() override;
  bool IsOpen() const override;
  // Hands the bytes to the system before it returns.
  bool Write(const Bytes& bytes) override;
  // Looks at the line without waiting, so bytes that arrived since the last
  // call are counted even when no event loop runs.
  std::size_t BytesWaiting() override;
  Bytes ReadAll() override;
  bool WaitForBytes(int milliseconds) override;
  // Sleeps: the bytes collect in the system's buffer meanwhile, and no wake-up
  // is spent on each of them.
  void WaitForByteCount(std::size_t count, int microseconds) override;
  // Also true for a port that is not open: it cannot deliver bytes either.
  bool LineLost() override;
  LowLatency LowLatencyState() const override { return lowLatencyState_; }

 private:
  void PullFromLine(int milliseconds);
  void LookAtLine();
  void TurnOnLowLatency();
  bool HungUp() const;

  LowLatencyControl& lowLatency_;
  std::unique_ptr<QSerialPort> port_;
  LowLatency lowLatencyState_ = LowLatency::NotSupported;
  int bitsPerSecond_ = 0;
  std::string device_;
  bool lineLost_ = false;
  int readFailures_ = 0;
  Bytes pending_;  // read from the descriptor, not yet handed out
};

}  // namespace tovrex
