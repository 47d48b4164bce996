#pragma once
// Low latency on serial adapters. A USB serial adapter holds what it has
// received until its packet is full or its latency timer runs out (16 ms on
// FTDI chips), so the end of every reply can come that much late. On Linux the
// driver's ASYNC_LOW_LATENCY flag (TIOCGSERIAL/TIOCSSERIAL) asks it to hand
// bytes over at once; drivers that do not know the flag, and other systems,
// leave the port as it is.

#include <optional>

namespace tovrex {

// The seam between the serial port and the driver, so that tests can see
// what is asked of it.
class LowLatencyControl {
 public:
  virtual ~LowLatencyControl() = default;
  // Whether low latency is on for the open device `fd`; nothing when its
  // driver does not say.
  virtual std::optional<bool> Get(int fd) = 0;
  // Turns it on or off; false when the driver refuses.
  virtual bool Set(int fd, bool on) = 0;
};

// The system's own control: the driver's flag on Linux, never supported
// elsewhere.
LowLatencyControl& SystemLowLatencyControl();

}  // namespace tovrex
