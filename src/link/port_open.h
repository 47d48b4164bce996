#pragma once
// Opening the camera's serial port before a transfer.

#include <functional>
#include <string>

#include "common/message_box.h"
#include "platform/serial_port.h"

namespace tovrex {

// Ends the program after a failure raised by the port has been shown: the
// command-line front end exits with status 69, the GUI quits. In the program
// it does not return; when a test's terminator returns, OpenCameraPort
// returns 0.
using PortFailureTerminator = std::function<void(const PortOpenResult&)>;

struct PortOpenOptions {
  // The device to open; empty means the device of the port number.
  std::string device;
  // Language of the texts of our own (0 Japanese, otherwise English).
  int uiLanguage = 1;
};

// The line of a speed index: 9600, 19200, or 38400 bit/s for index 2 and any
// other; no parity, 8 data bits, 1 stop bit ("38400,N,8,1").
LineSettings PortSettings(int speedIndex);
// 9600, 19200, and 38400 for index 2 and any other.
int BitsPerSecondOf(int speedIndex);

// The failure code of a device refused before it is opened (see
// OpenCameraPort): no serial port there, as for a missing device.
inline constexpr int kDeviceRefusedCode = 1;

// The text of a raised port failure: "PORT Open Error (" code ")" as its first
// line, then the device tried and the system's reason, and for a device the
// user may not open, which group to join (the group that owns the device).
// For a device that another program holds the reason is that it is in use,
// by which process where the system tells.
std::string PortOpenFailureMessage(const PortOpenResult& failure, int uiLanguage);

// The text of a failure reported as a status: the E01 text, then the device
// and the system's reason.
std::string PortStatusFailureMessage(const PortOpenResult& failure, int uiLanguage);

// Applies the settings of the speed index, finds the device (the given one, or
// the device of the port number; a relative path is a path from the current
// folder, a bare name that is not there is /dev/NAME) and opens it. Returns 1
// when the port is open. A failure the port reports as a status closes it
// again and returns 0 (the caller shows E01). A failure the port raises
// (missing, in use, refused), and a device refused before anything is written
// to it (/dev/tty, the program's own terminal, anything that is not a
// character device), shows PortOpenFailureMessage with a stop icon and ends
// the program through `terminate`. `outcome`, when given, receives what the
// opening reported.
int OpenCameraPort(SerialPort& port, int portNumber, int speedIndex, MessageSink& messages,
                   const PortFailureTerminator& terminate, const PortOpenOptions& options = {},
                   PortOpenResult* outcome = nullptr);

}  // namespace tovrex
