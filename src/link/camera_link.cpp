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
// A wait never ends before the deadline it is cut to: the look after it must
// find the deadline passed.
constexpr auto kPastDeadline = std::chrono::milliseconds(1);
// However long the line keeps bringing bytes before the reset frame, the
// clearing ends after this many quiet spans beyond two blocks' time.
constexpr int kClearingQuietSpans = 10;
// The line may run a little faster than its nominal rate (a camera's clock is
// not exact): sleeps aim this much short of the time the bytes need.
constexpr double kLineRateMargin = 0.97;
// A sleep shorter than this is no saving over a wait for the next delivery.
constexpr auto kShortestSleep = std::chrono::microseconds(300);
// A line counts as faster than its rate when it brings more than this much
// beyond what the rate allows (timers and clocks are not exact).
constexpr double kLineRateSlack = 1.25;
constexpr double kSlackBytes = 32;

Duration Scaled(Duration d, double factor) {
  return std::chrono::duration_cast<Duration>(d * factor);
}

void TraceFrame(const char* direction, const Bytes& frame) {
  if (DebugEnabled()) DebugLine(direction + HexText(frame));
}

std::string UpperHex(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value) & 0xFFu);
  return text;
}

// A frame whose checksum is right: start byte to end byte, unstuffed.
bool ChecksumRight(const Bytes& unstuffed) {
  if (unstuffed.size() < 3) return false;
  const Bytes body(unstuffed.begin() + 1, unstuffed.end() - 2);
  return FrameChecksum(body, nullptr) == unstuffed[unstuffed.size() - 2];
}

}  // namespace

std::chrono::seconds ReplyTimeout(std::chrono::seconds timeout) {
  return timeout < std::chrono::seconds(1) || timeout > std::chrono::seconds(60)
             ? std::chrono::seconds(3)
             : timeout;
}

CameraLink::CameraLink(SerialPort& port, EventPump& pump, Clock& clock)
    : port_(port), pump_(pump), clock_(clock), eventsRan_(clock.MonotonicNow()) {
  InitSequence();
}

void CameraLink::InitSequence() {
  sequencePrefix_ = MakeSequencePrefix();
  sequenceIndex_ = 0;
  replySequence_ = {};
}

void CameraLink::DiscardStaleInput() {
  // The camera speaks only when spoken to: whatever waits before a request is
  // the late end of an earlier reply, and would otherwise be taken for the
  // reply to this one.
  if (port_.BytesWaiting() == 0) return;
  const Bytes stale = port_.ReadAll();
  if (!stale.empty()) TraceFrame("stale input dropped: ", stale);
}

ResultCode CameraLink::SendCommand(const Bytes& command, std::chrono::seconds timeout,
                                   std::size_t expectedReplyLength) {
  if (busy_) {
    // The line carries one exchange at a time; a nested one would take the
    // other's reply (and must not use up a cancel meant for the next command).
    DebugLine("-----Exchange already running");
    return ResultPortError;
  }
  if (cancelRequested_) {
    cancelRequested_ = false;
    RunDeferred();
    return ResultCancelled;
  }
  const auto busy = BusyFor(busy_);
  reply_.clear();
  DiscardStaleInput();

  const int index = sequenceIndex_;
  const Bytes frame = BuildCommandFrame(sequencePrefix_[static_cast<std::size_t>(index)], command);
  TraceFrame("> ", frame);
  ResultCode result = ResultPortError;
  answered_.reset();
  const bool sent = port_.Write(frame);
  const MonotonicTime written = clock_.MonotonicNow();
  RunDeferred();
  if (sent) {
    result = ReceiveReply(timeout, expectedReplyLength, frame.size(), index, written);
    if (result != ResultLineLost && reply_.size() >= 2 && reply_[0] == frame[0] &&
        reply_[1] == frame[1]) {
      result = ResultPortError;
    }
    if (result == ResultOk) {
      NoteReplySequence(index);
      answered_ = clock_.MonotonicNow();
    }
  } else if (port_.LineLost()) {
    DebugLine("-----Line lost");
    result = ResultLineLost;
  } else {
    DebugLine("-----Write NG");
  }
  // Every frame put on the line uses up its sequence byte, answered or not.
  sequenceIndex_ = (index + 1) % static_cast<int>(sequencePrefix_.size());
  return result;
}

void CameraLink::RunAfterNextWrite(std::function<void()> work) {
  deferred_.push_back(std::move(work));
}

void CameraLink::RunDeferred() {
  // Work may defer more work: that waits for the write after this one.
  std::vector<std::function<void()>> work;
  work.swap(deferred_);
  for (const std::function<void()>& w : work) w();
}

ResultCode CameraLink::ReceiveFrame(std::chrono::seconds timeout, std::size_t expectedReplyLength) {
  RunDeferred();
  const ResultCode result =
      ReceiveReply(timeout, expectedReplyLength, 0, std::nullopt, clock_.MonotonicNow());
  if (result == ResultOk) answered_ = clock_.MonotonicNow();
  return result;
}

bool CameraLink::RequestDue() const {
  const MonotonicTime now = clock_.MonotonicNow();
  return answered_ && now - *answered_ < kEventSlice && now - eventsRan_ < kEventSlice;
}

void CameraLink::NoteEventsRan() { eventsRan_ = clock_.MonotonicNow(); }

ResultCode CameraLink::ReceiveReply(std::chrono::seconds timeout, std::size_t expectedReplyLength,
                                    std::size_t requestBytes, std::optional<int> requestIndex,
                                    MonotonicTime written) {
  // A budget for the whole reply, on a clock that never jumps, from the write.
  const MonotonicTime deadline = written + ReplyTimeout(timeout);
  std::optional<Arrival> firstArrival;
  // A wait for bytes that brought none: the reply has not begun, has stopped
  // or came out shorter than expected. The next waits end at the next byte,
  // until bytes flow again.
  bool silent = false;
  std::optional<Wait> waited;
  // Bytes came, but not the end: the system may be handing a group over in
  // pieces, so the line is looked at once more at once, before events run
  // and another wait is set up.
  bool lookedAgain = false;
  for (;;) {
    Bytes arrived;
    if (port_.BytesWaiting() > 0) arrived = port_.ReadAll();
    if (waited) silent = arrived.empty() && (silent || *waited == Wait::ForBytes);
    waited.reset();
    if (!arrived.empty()) {
      if (!Collect(arrived)) {
        DebugLine("-----Reply too long: " + std::to_string(reply_.size()) + " bytes");
        return ResultLength;
      }
      NoteLineSpeed(written);
      if (requestIndex) DropLateReplies(*requestIndex);
      if (!firstArrival && !reply_.empty())
        firstArrival = Arrival{clock_.MonotonicNow(), reply_.size()};
      // An end byte last is looked at again at once, before events run (a
      // repaint there would delay every reply): only a look that finds
      // nothing more completes the frame.
      if (!reply_.empty() && reply_.back() == kFrameEnd) {
        if (clock_.MonotonicNow() > deadline) return ResultTimeout;
        continue;
      }
      if (!lookedAgain) {
        lookedAgain = true;
        continue;
      }
    } else if (!reply_.empty() && reply_.back() == kFrameEnd) {
      return CheckCompletedFrame();
    } else if (port_.LineLost()) {
      // A line that is gone never completes a frame; waiting on would only
      // run into the time-out, or forever on a port that reads nothing.
      DebugLine("-----Line lost");
      return ResultLineLost;
    }
    // Events run before the wait, not after it: the look that follows a wait
    // may find the end of the reply, which is taken at once.
    pump_.ProcessEvents();
    NoteEventsRan();
    if (clock_.MonotonicNow() > deadline) return ResultTimeout;
    lookedAgain = false;
    waited =
        WaitForRest(expectedReplyLength, requestBytes, written, deadline, firstArrival, silent);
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

Duration CameraLink::LineTime(std::size_t bytes) const {
  const int bitsPerSecond = port_.BitsPerSecond();
  if (bitsPerSecond <= 0) return Duration::zero();
  return std::chrono::duration_cast<Duration>(std::chrono::nanoseconds(
      static_cast<std::int64_t>(bytes) * kBitsPerByte * 1'000'000'000 / bitsPerSecond));
}

std::size_t CameraLink::BytesStillDue(std::size_t expectedReplyLength) const {
  // Each escape on the line stands for one byte of the reply as expected.
  const std::size_t escapes =
      reply_.size() > 2
          ? static_cast<std::size_t>(std::count(reply_.begin() + 2, reply_.end(), kFrameEscape))
          : 0;
  const std::size_t have = reply_.size() - escapes;
  return expectedReplyLength > have ? expectedReplyLength - have : 1;
}

void CameraLink::NoteLineSpeed(MonotonicTime written) {
  const int bitsPerSecond = port_.BitsPerSecond();
  if (bitsPerSecond <= 0 || fasterLineRate_ == bitsPerSecond) return;
  // What the line could have carried since the write, generously.
  const double seconds = std::chrono::duration<double>(clock_.MonotonicNow() - written).count();
  const double carried = seconds * bitsPerSecond / kBitsPerByte * kLineRateSlack + kSlackBytes;
  if (static_cast<double>(reply_.size()) > carried) {
    DebugLine("-----Line faster than " + std::to_string(bitsPerSecond) + " bit/s");
    fasterLineRate_ = bitsPerSecond;
  }
}

void CameraLink::NoteSleepLateness(Duration late) {
  // The lateness of the latest sleeps, forgotten slowly once sleeps are on
  // time again.
  sleepLateness_ = std::max(std::max(late, Duration::zero()), sleepLateness_ * 7 / 8);
}

Duration CameraLink::TailTime() const {
  return std::min<Duration>(std::max<Duration>(kTailTime, 2 * sleepLateness_), kEventSlice);
}

std::optional<MonotonicTime> CameraLink::SleepUntil(
    std::size_t expectedReplyLength, std::size_t requestBytes, MonotonicTime written,
    const std::optional<Arrival>& firstArrival) const {
  const int bitsPerSecond = port_.BitsPerSecond();
  const bool paced = bitsPerSecond > 0 && bitsPerSecond != fasterLineRate_;
  if (expectedReplyLength == kReplyLengthUnknown || !paced) return std::nullopt;
  // The reply's end comes no earlier than the request and the whole reply
  // take on the line from the write, however the line hands the bytes over
  // (it may hold them back and then bring many at once, never earlier).
  MonotonicTime earliest =
      written + Scaled(LineTime(requestBytes + expectedReplyLength), kLineRateMargin);
  // A reply that started late: its first bytes crossed the line no earlier
  // than a line's holding time and their own time before they were read.
  if (firstArrival && firstArrival->bytes < expectedReplyLength) {
    earliest = std::max(
        earliest, firstArrival->at - kHeldBackTime +
                      Scaled(LineTime(expectedReplyLength - firstArrival->bytes), kLineRateMargin));
  }
  return earliest - TailTime();
}

CameraLink::Wait CameraLink::WaitForRest(std::size_t expectedReplyLength, std::size_t requestBytes,
                                         MonotonicTime written, MonotonicTime deadline,
                                         const std::optional<Arrival>& firstArrival, bool silent) {
  const MonotonicTime now = clock_.MonotonicNow();
  const Duration longest = std::min<Duration>(kEventSlice, deadline - now + kPastDeadline);
  const std::optional<MonotonicTime> until =
      SleepUntil(expectedReplyLength, requestBytes, written, firstArrival);
  if (until && *until - now >= kShortestSleep) {
    // Nothing is woken while the bulk of the reply crosses the line.
    const Duration sleep = std::min(longest, *until - now);
    port_.Sleep(sleep);
    NoteSleepLateness(clock_.MonotonicNow() - now - sleep);
    return Wait::Slept;
  }
  if (!until || silent) {
    port_.WaitForBytes(longest);
    return Wait::ForBytes;
  }
  // The rest: the system wakes the link once every byte still due is there
  // (a byte more for each escape), so that the end byte is taken as it
  // comes. A reply shorter than expected has ended when they are overdue.
  const std::size_t due = BytesStillDue(expectedReplyLength);
  const MonotonicTime from = std::max(now, written + LineTime(requestBytes));
  port_.WaitForCount(std::min(due, kLargestWaitCount),
                     std::min<Duration>(longest, from + LineTime(due) + kLateBytes - now));
  return Wait::ForBytes;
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

void CameraLink::NoteReplySequence(int requestIndex) {
  if (reply_.size() >= 2) replySequence_[static_cast<std::size_t>(requestIndex)] = reply_[1];
}

bool CameraLink::IsLateReply(const Bytes& frame, int requestIndex) const {
  if (frame.size() < 4 || frame.front() != kFrameStart) return false;
  const std::uint8_t sequence = frame[1];
  const auto index = static_cast<std::size_t>(requestIndex);
  // The request's own sequence byte is the echo, which tells a fault of its
  // own; and a sequence byte the camera gave this request before is its reply.
  if (sequence == sequencePrefix_[index]) return false;
  if (!replySequence_[index] || *replySequence_[index] == sequence) return false;
  Bytes unstuffed = frame;
  UnstuffFrame(unstuffed);
  if (!ChecksumRight(unstuffed)) return false;
  // Only a camera seen to give every request a reply byte of its own tells a
  // late reply by it: the byte it gave another request.
  bool another = false;
  int known = 0;
  for (std::size_t j = 0; j < replySequence_.size(); ++j) {
    if (!replySequence_[j]) continue;
    ++known;
    for (std::size_t k = 0; k < j; ++k) {
      if (replySequence_[k] == replySequence_[j]) return false;
    }
    if (j != index && *replySequence_[j] == sequence) another = true;
  }
  return known >= 2 && another;
}

void CameraLink::DropLateReplies(int requestIndex) {
  for (;;) {
    const auto end = std::find(reply_.begin(), reply_.end(), kFrameEnd);
    if (end == reply_.end()) return;
    const Bytes frame(reply_.begin(), end + 1);
    if (!IsLateReply(frame, requestIndex)) return;
    TraceFrame("late reply dropped: ", frame);
    reply_.erase(reply_.begin(), end + 1);
  }
}

void CameraLink::ClearLine() {
  // An earlier run that ended in the middle of an exchange (killed, or a
  // time-out) may have left its reply on the way: what the system holds is
  // thrown away, and what still comes is read and dropped until the line is
  // quiet; once bytes came, for at least a block's time, so that a reply that
  // pauses on a busy machine is drained whole.
  port_.DiscardInput();
  const Duration block = LineTime(kBlockReplyBytes);
  const MonotonicTime start = clock_.MonotonicNow();
  const MonotonicTime longest = start + 2 * block + kClearingQuietSpans * kQuietLine;
  MonotonicTime lastByte = start;
  std::optional<MonotonicTime> firstByte;
  std::size_t dropped = 0;
  for (;;) {
    const MonotonicTime now = clock_.MonotonicNow();
    MonotonicTime until = lastByte + kQuietLine;
    if (firstByte) until = std::max(until, *firstByte + block);
    if (now >= until || now >= longest) break;
    port_.WaitForBytes(std::min<Duration>(until - now, kEventSlice));
    if (port_.BytesWaiting() > 0) {
      dropped += port_.ReadAll().size();
      lastByte = clock_.MonotonicNow();
      if (!firstByte) firstByte = lastByte;
    } else if (port_.LineLost()) {
      break;
    }
    pump_.ProcessEvents();
    NoteEventsRan();
  }
  if (dropped > 0) DebugLine("-----Line cleared: " + std::to_string(dropped) + " bytes dropped");
}

void CameraLink::SendResetFrame() {
  if (busy_) {
    DebugLine("-----Exchange already running");
    return;
  }
  const auto busy = BusyFor(busy_);
  reply_.clear();
  // Work left waiting runs before the line is cleared: that takes a while.
  RunDeferred();
  ClearLine();
  const Bytes frame = ResetFrame();
  TraceFrame("> ", frame);
  answered_.reset();
  const bool sent = port_.Write(frame);
  const MonotonicTime written = clock_.MonotonicNow();
  RunDeferred();
  if (sent) {
    ReceiveReply(std::chrono::seconds(1), kReplyLengthUnknown, 0, std::nullopt, written);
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
