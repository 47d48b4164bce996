// UnstuffFrame on any bytes received as a frame, and the undoing of the
// camera's escapes on any payload.
//
// Input: the bytes of a received frame, start byte to end byte. The same bytes
// also serve as the payload of a frame framed the way the camera does it.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "link/frame.h"
#include "support/fake_serial_port.h"

namespace {

using tovrex::Bytes;

void CheckReceivedFrame(const Bytes& received) {
  Bytes frame = received;
  tovrex::UnstuffFrame(frame);
  FUZZ_CHECK(frame.size() <= received.size(), "unstuffing never adds bytes");
  const bool escapeAfterHead =
      received.size() > 2 &&
      std::find(received.begin() + 2, received.end(), tovrex::kFrameEscape) != received.end();
  if (!escapeAfterHead) FUZZ_CHECK(frame == received, "a frame without escapes stays as it is");
  if (!received.empty() && received.back() == tovrex::kFrameEnd) {
    FUZZ_CHECK(!frame.empty() && frame.back() == tovrex::kFrameEnd, "the end byte stays last");
  }
}

void CheckCameraFraming(const Bytes& payload) {
  // The camera escapes every reserved byte of payload and checksum; unstuffing
  // must give back exactly start, sequence, payload, checksum and end.
  constexpr std::uint8_t kSequence = 0x11;
  Bytes frame = tovrex::testing::CameraReplyFrame(payload, kSequence);
  tovrex::UnstuffFrame(frame);
  Bytes body{kSequence};
  body.insert(body.end(), payload.begin(), payload.end());
  const int checksum = tovrex::FrameChecksum(body, nullptr);
  Bytes expected{tovrex::kFrameStart};
  expected.insert(expected.end(), body.begin(), body.end());
  expected.push_back(static_cast<std::uint8_t>(checksum));
  expected.push_back(tovrex::kFrameEnd);
  FUZZ_CHECK(frame == expected, "an escaped reply unstuffs to its bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes bytes(data, data + size);
  CheckReceivedFrame(bytes);
  CheckCameraFraming(bytes);
  return 0;
}
