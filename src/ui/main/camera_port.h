#pragma once
// The main window's serial port Comm1 as the copy buttons use it.

#include <memory>

#include "link/camera_link.h"
#include "platform/clock.h"
#include "platform/qt_event_pump.h"
#include "platform/qt_serial_port.h"
#include "ui/main/program_context.h"

namespace tovrex {

enum class PortOpening {
  Open,     // OpenCameraPort gave 1
  NotOpen,  // OpenCameraPort gave 0: the caller shows E01
  Ending,   // the port raised a failure, it was shown and the program ends
};

class CameraPort {
 public:
  virtual ~CameraPort() = default;
  virtual PortOpening OpenCameraPort(int portNumber, int speedIndex) = 0;
  virtual void InitSequence() = 0;
};

// Comm1 over QSerialPort, with the camera link that talks over it.
class SerialCameraPort final : public CameraPort {
 public:
  explicit SerialCameraPort(ProgramContext& context);

  PortOpening OpenCameraPort(int portNumber, int speedIndex) override;
  void InitSequence() override { link_.InitSequence(); }

  SerialPort& Port() { return port_; }
  CameraLink& Link() { return link_; }
  Clock& TheClock() { return clock_; }

 private:
  ProgramContext& context_;
  QtSerialPort port_;
  QtEventPump pump_;
  SystemClock clock_;
  CameraLink link_;
};

}  // namespace tovrex
