/*
 * Turns fuzz bytes into replies queued on the fake port and returns the same steps, so that a
 * target can compare what the link read with what was sent. Each turn uses up at least the kind
 * byte, so the loop ends on any input.
 */
#include "scripted_camera.h"

#include <algorithm>

namespace tovrex::fuzzing {

std::vector<ScriptedStep> QueueScriptedReplies(std::span<const std::uint8_t> script,
                                               testing::FakeSerialPort& port) {
  std::vector<ScriptedStep> steps;
  while (!script.empty()) {
    const int kind = script[0] % 4;
    script = script.subspan(1);
    if (kind == 3) {
      port.QueueNoReply();
      steps.push_back(ScriptedStep{});
      continue;
    }
    std::size_t length = 0;
    // Bytes 01 02 give 258. If the script ends after one length byte 05, the length is 5 and the
    // clamp below makes it 0.
    for (int i = 0; i < 2 && !script.empty(); ++i) {
      length = length << 8 | script[0];
      script = script.subspan(1);
    }
    length = std::min(length, script.size());
    const Bytes bytes(script.begin(), script.begin() + static_cast<std::ptrdiff_t>(length));
    script = script.subspan(length);
    switch (kind) {
      case 0:
        port.QueueReply(testing::CameraReplyFrame(bytes));
        break;
      case 1:
        port.QueueReply(testing::CameraReplyFrameBadChecksum(bytes));
        break;
      default:
        // Nothing at all on the line is no answer (the fake port would keep
        // an empty arrival waiting for ever).
        if (bytes.empty()) {
          port.QueueNoReply();
        } else {
          port.QueueReply(bytes);
        }
        break;
    }
    steps.push_back(ScriptedStep{kind, bytes});
  }
  return steps;
}

}  // namespace tovrex::fuzzing
