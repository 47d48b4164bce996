#include "link/camera_link.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "common/debug_output.h"
#include "common/scope_exit.h"

namespace tovrex {
namespace {

// Marks the link busy for the length of one exchange.
[[nodiscard]] auto BusyFor(bool& busy) {
  busy = true;
  return ScopeExit([&busy] { busy = false; });
}

constexpr int kBitsPerByte = 10;  // start bit, eight data bits, stop bit
// The line may run a little faster than its nominal rate (a camera's clock is
// not exact): sleeps aim this much short of the time the bytes need.
constexpr double kLineRateMargin = 0.97;
// The last millisecond of a reply is waited for byte by byte: a line that
// hands bytes over in bursts (a UART's FIFO, every millisecond or so) may
// bring its last bytes together, earlier than one byte after the other would.
constexpr double kTailSeconds = 0.001;
// A sleep shorter than this is no saving over waking up for the next byte.
constexpr int kShortestSleepMicroseconds = 300;
// A line counts as faster than its rate when it brings more than this much
// beyond what the rate allows (timers and clocks are not exact).
constexpr double kLineRateSlack = 1.25;
constexpr double kSlackBytes = 32;

void TraceFrame(const char* direction, const Bytes& frame) {
  if (DebugEnabled()) DebugLine(direction + HexText(frame));
}

std::string UpperHex(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value) & 0xFFu);
  return text;
}

}  // namespace

int ReplyTimeoutSeconds(int timeoutSeconds) {
  return timeoutSeconds < 1 || timeoutSeconds > 60 ? 3 : timeoutSeconds;
}

CameraLink::CameraLink(SerialPort& port, EventPump& pump, Clock& clock)
    : port_(port), pump_(pump), clock_(clock) {
  InitSequence();
}

void CameraLink::InitSequence() {
  sequencePrefix_ = MakeSequencePrefix();
  sequenceIndex_ = 0;
}

void CameraLink::DiscardStaleInput() {
  // The camera speaks only when spoken to: whatever waits before a request is
  // the late end of an earlier reply, and would otherwise be taken for the
  // reply to this one.
  if (port_.BytesWaiting() == 0) return;
  const Bytes stale = port_.ReadAll();
  if (!stale.empty()) TraceFrame("stale input dropped: ", stale);
}

ResultCode CameraLink::SendCommand(const Bytes& command, int timeoutSeconds,
                                   std::size_t expectedReplyLength) {
  if (busy_) {
    // The line carries one exchange at a time; a nested one would take the
    // other's reply (and must not use up a cancel meant for the next command).
    DebugLine("-----Exchange already running");
    return ResultPortError;
  }
  if (cancelRequested_) {
    cancelRequested_ = false;
    return ResultCancelled;
  }
  const auto busy = BusyFor(busy_);
  reply_.clear();
  DiscardStaleInput();

  const Bytes frame = BuildCommandFrame(sequencePrefix_[sequenceIndex_], command);
  TraceFrame("> ", frame);
  ResultCode result = ResultPortError;
  if (port_.Write(frame)) {
    result = ReceiveReply(timeoutSeconds, expectedReplyLength, frame.size());
    if (reply_.size() >= 2 && reply_[0] == frame[0] && reply_[1] == frame[1]) {
      result = ResultPortError;
    }
  } else {
    DebugLine("-----Write NG");
  }
  // Every frame put on the line uses up its sequence byte, answered or not.
  sequenceIndex_ = (sequenceIndex_ + 1) % static_cast<int>(sequencePrefix_.size());
  return result;
}

ResultCode CameraLink::ReceiveFrame(int timeoutSeconds, std::size_t expectedReplyLength) {
  return ReceiveReply(timeoutSeconds, expectedReplyLength, 0);
}

ResultCode CameraLink::ReceiveReply(int timeoutSeconds, std::size_t expectedReplyLength,
                                    std::size_t requestBytes) {
  const int timeout = ReplyTimeoutSeconds(timeoutSeconds);
  // A budget for the whole reply, on a clock that never jumps.
  const double written = clock_.MonotonicSeconds();
  const double deadline = written + timeout;
  // A sleep that brought nothing once the reply could have begun means that
  // it has not started (or has stopped): the waits then wake at the next
  // byte, until bytes flow again.
  const int bitsPerSecond = port_.BitsPerSecond();
  const double firstByteDue =
      bitsPerSecond > 0
          ? written + static_cast<double>((requestBytes + 1) * kBitsPerByte) / bitsPerSecond
          : written;
  bool slept = false;
  bool stalled = false;
  for (;;) {
    Bytes arrived;
    if (port_.BytesWaiting() > 0) arrived = port_.ReadAll();
    stalled = arrived.empty() && (stalled || (slept && clock_.MonotonicSeconds() >= firstByteDue));
    if (!arrived.empty()) {
      if (!Collect(arrived)) {
        DebugLine("-----Reply too long: " + std::to_string(reply_.size()) + " bytes");
        return ResultLength;
      }
      NoteLineSpeed(written);
      // An end byte last is looked at again at once, before events run (a
      // repaint there would delay every reply): only a look that finds
      // nothing more completes the frame. Otherwise the frame goes on, and the
      // wait for the rest needs no look first.
      if (reply_.back() == kFrameEnd) {
        if (clock_.MonotonicSeconds() > deadline) return ResultTimeout;
        continue;
      }
      slept = WaitForRest(expectedReplyLength, requestBytes, written, stalled);
    } else if (!reply_.empty() && reply_.back() == kFrameEnd) {
      return CheckCompletedFrame();
    } else if (port_.LineLost()) {
      // A line that is gone never completes a frame; waiting on would only
      // run into the time-out, or forever on a port that reads nothing.
      DebugLine("-----Line lost");
      return ResultPortError;
    } else {
      slept = WaitForRest(expectedReplyLength, requestBytes, written, stalled);
    }
    pump_.ProcessEvents();
    if (clock_.MonotonicSeconds() > deadline) return ResultTimeout;
  }
}

bool CameraLink::Collect(const Bytes& arrived) {
  const std::size_t room = kMaxReplyLength - reply_.size();
  if (arrived.size() > room) {
    reply_.insert(reply_.end(), arrived.begin(),
                  arrived.begin() + static_cast<std::ptrdiff_t>(room));
    return false;
  }
  Append(reply_, arrived);
  return true;
}

void CameraLink::NoteLineSpeed(double written) {
  const int bitsPerSecond = port_.BitsPerSecond();
  if (bitsPerSecond <= 0 || fasterLineRate_ == bitsPerSecond) return;
  // What the line could have carried since the write, generously.
  const double seconds = clock_.MonotonicSeconds() - written;
  const double carried = seconds * bitsPerSecond / kBitsPerByte * kLineRateSlack + kSlackBytes;
  if (static_cast<double>(reply_.size()) > carried) {
    DebugLine("-----Line faster than " + std::to_string(bitsPerSecond) + " bit/s");
    fasterLineRate_ = bitsPerSecond;
  }
}

bool CameraLink::WaitForRest(std::size_t expectedReplyLength, std::size_t requestBytes,
                             double written, bool stalled) {
  const int bitsPerSecond = port_.BitsPerSecond();
  const std::size_t have = reply_.size();
  if (!stalled && bitsPerSecond > 0 && bitsPerSecond != fasterLineRate_ &&
      expectedReplyLength > have + 1) {
    // Sleep while the bytes before the last ones cross the line, a piece at a
    // time so that events are still pumped; the last bytes are waited for
    // with a wait that wakes when they come. The last byte comes at the earliest
    // when the rest has come at the line rate from now on, and when the
    // request and the whole reply have crossed the line since the write.
    const double byteSeconds = static_cast<double>(kBitsPerByte) / bitsPerSecond * kLineRateMargin;
    const double now = clock_.MonotonicSeconds();
    const double fromNow = static_cast<double>(expectedReplyLength - have - 1) * byteSeconds;
    const double fromWrite =
        written + static_cast<double>(requestBytes + expectedReplyLength - 1) * byteSeconds - now;
    const int longest = have == 0 ? kFirstFrameSleepMilliseconds : kFrameSleepMilliseconds;
    const double microseconds =
        std::min((std::max(fromNow, fromWrite) - kTailSeconds) * 1e6, longest * 1000.0);
    if (microseconds >= kShortestSleepMicroseconds) {
      port_.WaitForByteCount(expectedReplyLength - have, static_cast<int>(microseconds));
      return true;
    }
  }
  port_.WaitForBytes(kWaitSliceMilliseconds);
  return false;
}

ResultCode CameraLink::CheckCompletedFrame() {
  UnstuffFrame(reply_);
  TraceFrame("< ", reply_);
  if (reply_.size() < 3) {
    // Start and end byte at most: no checksum to compare with.
    DebugLine("-----Frame too short");
    return ResultChecksum;
  }
  const Bytes body(reply_.begin() + 1, reply_.end() - 2);
  const int calculated = FrameChecksum(body, nullptr);
  const int received = reply_[reply_.size() - 2];
  if (calculated == received) return ResultOk;
  DebugLine("チェックサムエラー 計算値 " + UpperHex(calculated) + " : " + UpperHex(received) +
            " 受信値");
  return ResultChecksum;
}

void CameraLink::SendResetFrame() {
  if (busy_) {
    DebugLine("-----Exchange already running");
    return;
  }
  const auto busy = BusyFor(busy_);
  reply_.clear();
  DiscardStaleInput();
  const Bytes frame = ResetFrame();
  TraceFrame("> ", frame);
  if (port_.Write(frame)) {
    ReceiveFrame(1);
  } else {
    DebugLine("-----Write NG");
  }
  sequenceIndex_ = 0;
}

Bytes CameraLink::ReplyPayload() const {
  if (reply_.size() <= 4) return {};
  return Bytes(reply_.begin() + 2, reply_.end() - 2);
}

int CameraLink::ReplyByte(std::size_t n) const {
  if (n < 1 || n > reply_.size()) return -1;
  return reply_[n - 1];
}

}  // namespace tovrex
