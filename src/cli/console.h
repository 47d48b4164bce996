#pragma once
// What every camera command of tovrex-cli shares: message texts on standard
// error, the end of the program after a port failure, and opening the camera
// port from the command line's options.

#include <cstdio>
#include <memory>
#include <string>

#include "cli/options.h"
#include "common/message_box.h"
#include "link/camera_link.h"
#include "link/port_open.h"
#include "platform/clock.h"
#include "platform/interrupt_pump.h"
#include "platform/terminal_serial_port.h"
#include "transfer/copy_request.h"

namespace tovrex::cli {

// A message text for the console: CR LF (and a lone CR) become line breaks.
std::string ConsoleText(const std::string& text);

// Prints every message box's text to a stream (standard error by default).
// There is nobody to ask: a box with Retry and Cancel is answered Cancel.
class ConsoleMessages final : public MessageSink {
 public:
  explicit ConsoleMessages(std::FILE* out = stderr) : out_(out) {}
  MessageAnswer Show(const MessageRequest& request) override;

 private:
  std::FILE* out_;
};

// Ends the program after the port-open error has been printed (its lines name
// the device and the system's reason): exit status 69.
[[noreturn]] void ExitPortUnavailable(const PortOpenResult& failure);

// An open camera port and the link over it. Ctrl-C asks the running
// operation to stop at its next command (result 9); a second Ctrl-C ends the
// program. The port is closed when the connection goes.
class CameraConnection {
 public:
  CameraConnection();
  ~CameraConnection();
  CameraConnection(const CameraConnection&) = delete;
  CameraConnection& operator=(const CameraConnection&) = delete;

  SerialPort& Port() { return port_; }
  CameraLink& Link() { return link_; }
  InterruptPump& Pump() { return pump_; }

 private:
  friend std::unique_ptr<CameraConnection> ConnectCamera(const Options&, MessageSink&, int*,
                                                         const PortFailureTerminator&);
  TerminalSerialPort port_;
  InterruptPump pump_;
  SystemClock clock_;
  CameraLink link_;
};

// The copy request of the command line's options.
CopyRequest RequestOf(const Options& options, CopyMode mode);

// Opens the device of --device, or of --port N, at --speed, and rewinds the
// sequence. A failure raised by the port is shown and ends the program through
// `terminate` (exit status 69); a failure reported as a status shows E01 and
// returns null with *exitStatus = 69.
std::unique_ptr<CameraConnection> ConnectCamera(
    const Options& options, MessageSink& messages, int* exitStatus,
    const PortFailureTerminator& terminate = ExitPortUnavailable);

}  // namespace tovrex::cli
