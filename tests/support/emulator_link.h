#pragma once
// A camera link over the real serial port to a camera emulator: the peer of
// the exchange and integration tests. Header only, so that the support
// library needs no link layer of its own.

#include <string>
#include <vector>

#include "link/camera_link.h"
#include "link/port_open.h"
#include "platform/clock.h"
#include "platform/qt_event_pump.h"
#include "platform/terminal_serial_port.h"
#include "support/emulator_process.h"

namespace tovrex::testing {

class EmulatorLink {
 public:
  // Starts the emulator with `arguments` and opens its device at the speed of
  // `speedIndex` (0 9600, 1 19200, 2 38400 bit/s).
  explicit EmulatorLink(std::vector<std::string> arguments = {}, int speedIndex = 2)
      : emulator_(std::move(arguments)) {
    EnsureCoreApplication();
    port_.ApplySettings(PortSettings(speedIndex));
    port_.SetDevice(emulator_.Device());
    openResult_ = port_.Open();
    link_.InitSequence();
  }

  // Whether the port opened; the detail says why not.
  bool Opened() const { return openResult_.failure == PortOpenFailure::None; }
  const PortOpenResult& OpenResult() const { return openResult_; }

  EmulatorProcess& Emulator() { return emulator_; }
  TerminalSerialPort& Port() { return port_; }
  CameraLink& Link() { return link_; }
  SystemClock& TheClock() { return clock_; }

 private:
  EmulatorProcess emulator_;
  TerminalSerialPort port_;
  QtEventPump pump_;
  SystemClock clock_;
  CameraLink link_{port_, pump_, clock_};
  PortOpenResult openResult_;
};

}  // namespace tovrex::testing
