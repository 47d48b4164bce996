#include "link/camera_link.h"

#include <cstdio>
#include <string>

#include "common/debug_output.h"

namespace tovrex {
namespace {

// Marks the link busy for the length of one exchange.
class BusyScope {
 public:
  explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
  ~BusyScope() { busy_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& busy_;
};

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
  if (!stale.empty()) DebugLine("stale input dropped: " + HexText(stale));
}

ResultCode CameraLink::SendCommand(const Bytes& command, int timeoutSeconds) {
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
  const BusyScope busy(busy_);
  reply_.clear();
  DiscardStaleInput();

  const Bytes frame = BuildCommandFrame(sequencePrefix_[sequenceIndex_], command);
  DebugLine("> " + HexText(frame));
  ResultCode result = ResultPortError;
  if (port_.Write(frame)) {
    result = ReceiveFrame(timeoutSeconds);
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

ResultCode CameraLink::ReceiveFrame(int timeoutSeconds) {
  const int timeout = ReplyTimeoutSeconds(timeoutSeconds);
  // A budget for the whole reply, on a clock that never jumps.
  const double deadline = clock_.MonotonicSeconds() + timeout;
  for (;;) {
    Bytes arrived;
    if (port_.BytesWaiting() > 0) arrived = port_.ReadAll();
    if (!arrived.empty()) {
      Append(reply_, arrived);
    } else if (!reply_.empty() && reply_.back() == kFrameEnd) {
      return CheckCompletedFrame();
    } else if (port_.LineLost()) {
      // A line that is gone never completes a frame; waiting on would only
      // run into the time-out, or forever on a port that reads nothing.
      DebugLine("-----Line lost");
      return ResultPortError;
    } else {
      port_.WaitForBytes(kWaitSliceMilliseconds);
    }
    pump_.ProcessEvents();
    if (clock_.MonotonicSeconds() > deadline) return ResultTimeout;
  }
}

ResultCode CameraLink::CheckCompletedFrame() {
  UnstuffFrame(reply_);
  DebugLine("< " + HexText(reply_));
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
  const BusyScope busy(busy_);
  reply_.clear();
  DiscardStaleInput();
  const Bytes frame = ResetFrame();
  DebugLine("> " + HexText(frame));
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
