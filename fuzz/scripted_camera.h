#pragma once
// A camera whose answers come from the fuzz input, over the fake serial port
// of the tests. The input is a list of steps, one for each command the host
// sends, in order:
//
//   kind    one byte, taken modulo 4:
//           0  a well-formed reply frame around the bytes that follow (reserved
//              bytes escaped, checksum right, sequence byte 0x11)
//           1  the same with a checksum one off
//           2  the bytes that follow exactly as they come down the line
//           3  no answer; neither length nor bytes follow
//   length  two bytes, most significant first, then that many bytes (fewer
//           when the input ends first)
//
// A command after the last step gets no answer, so every exchange ends and
// every run of a target comes to an end.

#include <cstdint>
#include <span>
#include <vector>

#include "link/camera_link.h"
#include "platform/event_pump.h"
#include "support/fake_serial_port.h"
#include "support/manual_clock.h"

namespace tovrex::fuzzing {

// One step of the script as the camera plays it.
struct ScriptedStep {
  int kind = 3;  // 0 well-formed, 1 wrong checksum, 2 raw bytes, 3 no answer
  Bytes bytes;   // the payload (kinds 0 and 1) or the line bytes (kind 2)
};

// Queues the answers on `port`; step i answers the i-th frame the host writes.
std::vector<ScriptedStep> QueueScriptedReplies(std::span<const std::uint8_t> script,
                                               testing::FakeSerialPort& port);

// The camera link of the program against a scripted camera. Time passes only
// while the link waits, so a time-out costs no real time.
struct ScriptedCamera {
  explicit ScriptedCamera(std::span<const std::uint8_t> script) {
    port.Open();
    steps = QueueScriptedReplies(script, port);
  }
  testing::ManualClock clock;
  testing::FakeSerialPort port{clock};
  NoEventPump pump;
  CameraLink link{port, pump, clock};
  std::vector<ScriptedStep> steps;
};

}  // namespace tovrex::fuzzing
