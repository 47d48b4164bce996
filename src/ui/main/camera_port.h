#pragma once
// The main window's serial port Comm1 as the copy buttons use it.

#include <memory>

#include "link/camera_link.h"
#include "platform/clock.h"
#include "platform/qt_event_pump.h"
#include "platform/terminal_serial_port.h"
#include "transfer/copy_request.h"
#include "ui/main/program_context.h"

namespace tovrex {

class CameraPort {
 public:
  virtual ~CameraPort() = default;
  // Opens the port of the request and rewinds the sequence; the messages of
  // a failure have been shown when it returns (see OpenPortForCopy).
  virtual PortOpening OpenCameraPort(const CopyRequest& request) = 0;
};

// Comm1 over the terminal interface, with the camera link that talks over it.
class SerialCameraPort final : public CameraPort {
 public:
  explicit SerialCameraPort(ProgramContext& context);

  PortOpening OpenCameraPort(const CopyRequest& request) override;

  SerialPort& Port() { return port_; }
  CameraLink& Link() { return link_; }
  Clock& TheClock() { return clock_; }

 private:
  ProgramContext& context_;
  TerminalSerialPort port_;
  QtEventPump pump_;
  SystemClock clock_;
  CameraLink link_;
};

}  // namespace tovrex
