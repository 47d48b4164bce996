#pragma once
// The serial line as the camera link uses it. The real port is the system's
// terminal interface (platform/terminal_serial_port.h); tests play the line
// with a port of their own.

#include <cstddef>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "platform/clock.h"

namespace tovrex {

enum class PortOpenFailure {
  None,
  Raised,  // the system refused the port: missing, in use, no permission
  Status,  // the device opened but is no line the port can set up
};

// The failure codes of an open, as "PORT Open Error (N)" shows them.
inline constexpr int kPortMissing = 1;        // no such device
inline constexpr int kPortNoPermission = 2;   // the user may not open it
inline constexpr int kPortInUse = 3;          // another program (or port) holds it
inline constexpr int kPortSystemFailure = 8;  // any other refusal of the system
inline constexpr int kPortNotALine = 10;      // no terminal, or it refused the line format

// A process that holds a device open.
struct PortHolder {
  int pid = 0;
  std::string program;  // its name as the system gives it; empty when unknown

  bool operator==(const PortHolder&) const = default;
};

struct PortOpenResult {
  PortOpenFailure failure = PortOpenFailure::None;
  int code = 0;                     // one of the codes above
  bool permissionDenied = false;    // the user may not open the device
  bool inUse = false;               // another program holds the device
  std::vector<PortHolder> holders;  // which, where the system tells
  std::string device;               // the path that was tried
  std::string reason;               // the system's own words for the failure
  std::string detail;               // "<device>: <reason>"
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

// The most bytes a single wait for a count waits for: the terminal
// interface's minimum count (VMIN) is one byte wide.
inline constexpr std::size_t kLargestWaitCount = 255;

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Applied at once when the port is open, else at the next Open().
  virtual void ApplySettings(const LineSettings& settings) = 0;
  // The line rate of the settings applied last; 0 when not known.
  virtual int BitsPerSecond() const { return 0; }
  // The device the port stands for ("/dev/ttyUSB0").
  virtual void SetDevice(const std::string& device) = 0;
  virtual std::string Device() const = 0;
  virtual PortOpenResult Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Writes the whole byte string; false when the line refused it.
  virtual bool Write(const Bytes& bytes) = 0;
  // Received bytes waiting to be read; looks at the line without waiting.
  virtual std::size_t BytesWaiting() = 0;
  virtual Bytes ReadAll() = 0;
  // Waits at most `timeout` for received bytes; returns as soon as bytes
  // arrive (every arrival wakes the caller). True when bytes are waiting;
  // returns at once on a line that is lost.
  virtual bool WaitForBytes(Duration timeout) = 0;
  // Waits at most `timeout` until `count` received bytes are waiting (at most
  // kLargestWaitCount are waited for at once; 0 counts as 1): the caller is
  // woken once they are all there, not for each arrival before. True when the
  // wait ended for bytes that are there; returns at once on a line that is
  // lost. A port that cannot wait for a count wakes at the first arrival, as
  // WaitForBytes does.
  virtual bool WaitForCount(std::size_t count, Duration timeout) {
    static_cast<void>(count);
    return WaitForBytes(timeout);
  }
  // Lets `duration` pass without looking at the line: the bytes that come
  // meanwhile collect in the system's buffer, and nothing is woken for them.
  // May end early (a signal). Linux wakes a task that waits for a count of
  // bytes (VMIN) inside the system at every arrival all the same, to see
  // whether the count is there; a sleep costs nothing of the kind.
  virtual void Sleep(Duration duration) = 0;
  // Throws away whatever the system holds of received bytes.
  virtual void DiscardInput() {
    if (BytesWaiting() > 0) ReadAll();
  }
  // True once the device has hung up, reported end of file or an I/O error,
  // or gone away; a lost line never delivers bytes again.
  virtual bool LineLost() = 0;
  // What the last Open() did about the adapter's latency.
  virtual LowLatency LowLatencyState() const { return LowLatency::NotSupported; }
};

}  // namespace tovrex
