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

// "9600,N,8,1", "19200,N,8,1", and "38400,N,8,1" for index 2 and any other.
std::string PortSettingsString(int speedIndex);

// Applies the settings of the speed index, sets the device of the port number
// and opens the port. Returns 1 when the port is open. A failure the port
// reports as a status closes it again and returns 0 (the caller shows E01).
// A failure the port raises (missing, in use, refused) shows
// "PORT Open Error (" code ")" with a stop icon and ends the program through
// `terminate`; when the user may not use the device, a line naming the
// dialout group and the device follows.
int OpenCameraPort(SerialPort& port, int portNumber, int speedIndex, MessageSink& messages,
                   const PortFailureTerminator& terminate, const PortOpenOptions& options = {});

}  // namespace tovrex
