#pragma once
// The serial line as the camera link uses it. The real port wraps QSerialPort;
// tests use the same class against the camera emulator on a pseudo-terminal.

#include <cstddef>
#include <string>

#include "common/bytes.h"

namespace tovrex {

enum class PortOpenFailure {
  None,
  Raised,  // the system refused the port: missing, in use, no permission
  Status,  // the port layer reported the open as failed without raising
};

struct PortOpenResult {
  PortOpenFailure failure = PortOpenFailure::None;
  int code = 0;                   // the port layer's failure code
  bool permissionDenied = false;  // the user may not open the device
  std::string detail;             // the system's own description
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // "9600,N,8,1" and the like.
  virtual void ApplySettings(const std::string& settings) = 0;
  // The device the port stands for ("/dev/ttyUSB0", "COM3").
  virtual void SetDevice(const std::string& device) = 0;
  virtual std::string Device() const = 0;
  virtual PortOpenResult Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Writes the whole byte string; false when the line refused it.
  virtual bool Write(const Bytes& bytes) = 0;
  // Received bytes waiting to be read.
  virtual std::size_t BytesWaiting() = 0;
  virtual Bytes ReadAll() = 0;
  // Waits at most `milliseconds` for received bytes; returns early when bytes
  // arrive. True when bytes are waiting.
  virtual bool WaitForBytes(int milliseconds) = 0;
  // True once the device has gone away or hung up; a lost line never delivers
  // bytes again.
  virtual bool LineLost() = 0;
};

}  // namespace tovrex
