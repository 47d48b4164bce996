// The reply checks of the camera link: CameraLink::SendCommand and its
// ReceiveFrame (or SendResetFrame) against whatever comes down the line, in
// pieces and late, followed by one well-formed exchange.
//
// Input:
//   byte 0  the time-out in seconds, a signed byte (0, negative and above 60
//           mean 3 seconds)
//   byte 1  how the bytes arrive: low four bits the length of a piece (0: all
//           at once), high four bits the gap between pieces in tenths of a
//           second
//   byte 2  bit 0: the reset frame goes out instead of a command
//           bit 1: the port runs at 38400 bit/s (else its rate is unknown)
//           bit 2: the reply is expected as long as a 1024-byte block
//   rest    the bytes that arrive after the host's frame (more than the
//           link's bound of a reply, too)

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "camera/commands.h"
#include "fuzz_check.h"
#include "link/camera_link.h"
#include "platform/event_pump.h"
#include "support/fake_serial_port.h"
#include "support/manual_clock.h"

namespace {

using tovrex::Bytes;
using tovrex::testing::ReplyPiece;

constexpr std::size_t kHeaderLength = 3;

void CheckReply(const tovrex::CameraLink& link, tovrex::ResultCode result, std::size_t arrived) {
  const Bytes& reply = link.ReplyFrame();
  FUZZ_CHECK(result == tovrex::ResultOk || result == tovrex::ResultTimeout ||
                 result == tovrex::ResultChecksum || result == tovrex::ResultPortError ||
                 result == tovrex::ResultLength,
             "an exchange gives 0, 1, 2, 3 or 5");
  FUZZ_CHECK(reply.size() <= arrived, "the reply holds no more than arrived");
  FUZZ_CHECK(reply.size() <= tovrex::kMaxReplyLength, "a reply never grows past its bound");
  if (result == tovrex::ResultLength) {
    FUZZ_CHECK(reply.size() == tovrex::kMaxReplyLength && arrived > tovrex::kMaxReplyLength,
               "only a reply past the bound is too long");
  }
  if (result == tovrex::ResultOk || result == tovrex::ResultChecksum) {
    FUZZ_CHECK(!reply.empty() && reply.back() == tovrex::kFrameEnd, "a checked frame is complete");
  }
  if (result == tovrex::ResultOk) {
    FUZZ_CHECK(reply.size() >= 3, "a good frame has a checksum");
    const Bytes body(reply.begin() + 1, reply.end() - 2);
    FUZZ_CHECK(tovrex::FrameChecksum(body, nullptr) == reply[reply.size() - 2],
               "a good frame's checksum is right");
    FUZZ_CHECK(!(reply[0] == tovrex::kFrameStart && reply[1] == link.SequencePrefix()[0]),
               "the host's own frame is never a good reply");
  }
  const Bytes payload = link.ReplyPayload();
  FUZZ_CHECK(payload.size() == (reply.size() > 4 ? reply.size() - 4 : 0),
             "the payload is the frame without its four framing bytes");
  FUZZ_CHECK(link.ReplyByte(0) == -1 && link.ReplyByte(reply.size() + 1) == -1,
             "reply bytes outside the frame do not exist");
  if (!reply.empty()) FUZZ_CHECK(link.ReplyByte(reply.size()) == reply.back(), "last reply byte");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderLength) return 0;
  const std::chrono::seconds timeout(static_cast<std::int8_t>(data[0]));
  const std::size_t pieceLength = data[1] & 0x0F;
  const double gapSeconds = (data[1] >> 4) / 10.0;
  const bool reset = (data[2] & 1) != 0;
  const bool knownRate = (data[2] & 2) != 0;
  const std::size_t expected =
      (data[2] & 4) != 0 ? tovrex::ExpectedReplyLength(tovrex::cmdReadBlock(tovrex::kBlockLength))
                         : tovrex::kReplyLengthUnknown;
  const Bytes line(data + kHeaderLength, data + size);

  std::vector<ReplyPiece> pieces;
  double lastArrival = 0;
  if (line.empty()) {
    // No answer at all.
  } else if (pieceLength == 0) {
    pieces.push_back(ReplyPiece{line, 0});
  } else {
    for (std::size_t at = 0; at < line.size(); at += pieceLength) {
      const std::size_t end = std::min(line.size(), at + pieceLength);
      lastArrival = static_cast<double>(pieces.size()) * gapSeconds;
      pieces.push_back(ReplyPiece{Bytes(line.begin() + at, line.begin() + end), lastArrival});
    }
  }

  tovrex::testing::ManualClock clock;
  tovrex::testing::FakeSerialPort port(clock);
  tovrex::NoEventPump pump;
  if (knownRate) port.ApplySettings(tovrex::LineSettings{38400});
  port.Open();
  port.QueueReplyPieces(pieces);
  const Bytes secondPayload{0x03, 0x02, 0x00, 0x00};
  port.QueueReply(tovrex::testing::CameraReplyFrame(secondPayload));

  tovrex::CameraLink link(port, pump, clock);
  const tovrex::MonotonicTime start = clock.MonotonicNow();
  const auto since = [&] { return std::chrono::duration<double>(clock.MonotonicNow() - start); };
  if (reset) {
    link.SendResetFrame();
    FUZZ_CHECK(link.SequenceIndex() == 0, "the reset rewinds the sequence");
    FUZZ_CHECK(since().count() <= 1.1, "the reset waits one second at most");
  } else {
    const tovrex::ResultCode result = link.SendCommand(tovrex::cmdGetStatus(), timeout, expected);
    CheckReply(link, result, line.size());
    FUZZ_CHECK(link.SequenceIndex() == 1, "every frame written moves the sequence on");
    const double budget = static_cast<double>(tovrex::ReplyTimeout(timeout).count());
    FUZZ_CHECK(since().count() <= budget + 0.1, "the deadline holds for the whole reply");
  }

  // Whatever of the first reply has arrived by now is stale; the next
  // exchange must still read its own reply exactly.
  const bool allArrived = since().count() >= lastArrival;
  const tovrex::ResultCode second =
      link.SendCommand(tovrex::cmdGetStatus(), std::chrono::seconds(1),
                       tovrex::ExpectedReplyLength(tovrex::cmdGetStatus()));
  if (allArrived) {
    FUZZ_CHECK(second == tovrex::ResultOk, "a late end of a reply does not spoil the next one");
    FUZZ_CHECK(link.ReplyPayload() == secondPayload, "the next reply is read as it was sent");
  }
  return 0;
}
