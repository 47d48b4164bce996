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
  std::string device;             // the path that was tried
  std::string reason;             // the system's own words for the failure
  std::string detail;             // "<device>: <reason>"
};

// What opening the port did about the adapter's latency (Linux drivers that
// know ASYNC_LOW_LATENCY). Whatever was changed is put back at Close().
enum class LowLatency {
  NotSupported,  // the driver does not say; the port is used as it is
  AlreadyOn,
  TurnedOn,
  Refused,  // the driver would not take it; the port is used as it is
};

// The line format: speed, parity, data bits and stop bits.
struct LineSettings {
  enum class Parity { None, Even, Odd };
  int bitsPerSecond = 38400;
  Parity parity = Parity::None;
  int dataBits = 8;
  int stopBits = 1;

  bool operator==(const LineSettings&) const = default;
  // "38400,N,8,1": as the debug output and the tests write it.
  std::string Text() const {
    const char parityLetter = parity == Parity::Even ? 'E' : parity == Parity::Odd ? 'O' : 'N';
    return std::to_string(bitsPerSecond) + "," + parityLetter + "," + std::to_string(dataBits) +
           "," + std::to_string(stopBits);
  }
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Applied at once when the port is open, else at the next Open().
  virtual void ApplySettings(const LineSettings& settings) = 0;
  // The line rate of the settings applied last; 0 when not known.
  virtual int BitsPerSecond() const { return 0; }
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
  // Waits at most `microseconds` for `count` received bytes to be waiting,
  // without waking up for each byte on the way; may return once they are
  // there. The caller looks at the line afterwards. By default the wait
  // returns at the first byte, as WaitForBytes does.
  virtual void WaitForByteCount(std::size_t count, int microseconds) {
    (void)count;
    WaitForBytes((microseconds + 999) / 1000);
  }
  // True once the device has gone away or hung up; a lost line never delivers
  // bytes again.
  virtual bool LineLost() = 0;
  // What the last Open() did about the adapter's latency.
  virtual LowLatency LowLatencyState() const { return LowLatency::NotSupported; }
};

}  // namespace tovrex
