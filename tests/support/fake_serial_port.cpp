/*
 * Simulates a serial line on a fake clock: what the camera sends is kept as arrivals sorted by due
 * time, and a byte can be read once the clock has reached its time. Write triggers the next queued
 * reply or else the responder, and both end in Deliver. Waits and sleeps move the clock instead of
 * blocking, so time-outs pass instantly in real time. Calls, settings and longest waits are noted
 * along the way for tests to inspect.
 */
#include "support/fake_serial_port.h"

#include <algorithm>
#include <cstdlib>

namespace tovrex::testing {
namespace {

// Looks for bytes without a wait in between beyond which the host spins.
constexpr int kSpinLooks = 10000;

// The frame marks and the escape byte itself must not appear in the body, so C1 goes out as 7D E1.
void PutEscaped(Bytes& out, std::uint8_t b) {
  if (b == 0xC0 || b == 0xC1 || b == 0x7D) {
    out.push_back(0x7D);
    out.push_back(static_cast<std::uint8_t>(b ^ 0x20));
  } else {
    out.push_back(b);
  }
}

Bytes MakeFrame(const Bytes& payload, std::uint8_t sequence, int checksumOffset) {
  unsigned sum = sequence;
  for (std::uint8_t b : payload) sum += b;
  // Sequence, payload and checksum add up to 0 modulo 256: sequence 85 with no payload gives 7B.
  // An offset of 1 makes the sum wrong for every payload, even where the byte wraps from FF to 00.
  const auto checksum = static_cast<std::uint8_t>((256 - sum % 256) % 256 + checksumOffset);
  Bytes frame{0xC0, sequence};
  for (std::uint8_t b : payload) PutEscaped(frame, b);
  PutEscaped(frame, checksum);
  frame.push_back(0xC1);
  return frame;
}

}  // namespace

Bytes CameraReplyFrame(const Bytes& payload, std::uint8_t sequence) {
  return MakeFrame(payload, sequence, 0);
}

Bytes CameraReplyFrameBadChecksum(const Bytes& payload, std::uint8_t sequence) {
  return MakeFrame(payload, sequence, 1);
}

void FakeSerialPort::QueueReply(const Bytes& reply, double delaySeconds) {
  QueueReplyPieces({ReplyPiece{reply, delaySeconds}});
}

void FakeSerialPort::QueueReplyPieces(std::vector<ReplyPiece> pieces) {
  queue_.push_back(std::move(pieces));
}

// The empty entry uses up one write, which then gets silence instead of an answer from the
// responder.
void FakeSerialPort::QueueNoReply() { queue_.push_back({}); }

void FakeSerialPort::Deliver(const Bytes& bytes, double delaySeconds) {
  // Nothing to deliver is no arrival: a pending empty one would never be read
  // and would hold the waiting link (and the fake clock) for ever.
  if (lost_ || bytes.empty()) return;
  // In time order; an arrival at the same moment as others comes after them.
  const MonotonicTime at = clock_.MonotonicNow() + SecondsOf(delaySeconds);
  const auto place = std::upper_bound(arrivals_.begin(), arrivals_.end(), at,
                                      [](MonotonicTime t, const Arrival& a) { return t < a.at; });
  arrivals_.insert(place, Arrival{at, bytes});
}

void FakeSerialPort::ApplySettings(const LineSettings& settings) {
  settings_.push_back(settings.Text());
  bitsPerSecond_ = settings.bitsPerSecond;
}

PortOpenResult FakeSerialPort::Open() {
  ++openCalls_;
  open_ = openResult_.failure == PortOpenFailure::None;
  return openResult_;
}

void FakeSerialPort::Close() {
  ++closeCalls_;
  open_ = false;
}

// One queued entry serves one write and goes before the responder. A failed write is neither
// recorded nor answered.
bool FakeSerialPort::Write(const Bytes& bytes) {
  if (writeFails_ || lost_) return false;
  writes_.push_back(bytes);
  if (!queue_.empty()) {
    // The entry leaves the queue before its pieces are delivered, each delay counting from the
    // moment of this write.
    const std::vector<ReplyPiece> pieces = std::move(queue_.front());
    queue_.pop_front();
    for (const ReplyPiece& p : pieces) Deliver(p.bytes, p.delaySeconds);
  } else if (responder_) {
    responder_(bytes, *this);
  }
  return true;
}

std::size_t FakeSerialPort::Arrived() const {
  if (lost_) return 0;
  std::size_t n = 0;
  for (const Arrival& a : arrivals_) {
    // Arrivals are in time order, so the first one still in the future ends the count.
    if (a.at > clock_.MonotonicNow()) break;
    n += a.bytes.size();
  }
  return n;
}

// A host that polls without waiting would never see the fake time pass. After 10000 empty looks in
// a row this flags the spin and moves the clock by 1 ms, so that the host's own time-out can still
// run out.
void FakeSerialPort::NoteLook(bool found) {
  if (found) {
    emptyLooksInARow_ = 0;
    return;
  }
  if (++emptyLooksInARow_ >= kSpinLooks) {
    spinDetected_ = true;
    emptyLooksInARow_ = 0;
    clock_.Advance(std::chrono::milliseconds(1));
  }
}

std::size_t FakeSerialPort::BytesWaiting() {
  const std::size_t n = Arrived();
  NoteLook(n > 0);
  return n;
}

Bytes FakeSerialPort::ReadAll() {
  Bytes out;
  if (lost_) return out;
  const MonotonicTime now = clock_.MonotonicNow();
  auto it = arrivals_.begin();
  for (; it != arrivals_.end() && it->at <= now; ++it) Append(out, it->bytes);
  arrivals_.erase(arrivals_.begin(), it);
  // Splits one read: with 10 bytes due and a split at 4, this read returns 4 and the other 6 go
  // back to the front, due at once. The setting stays until a read is long enough to be cut.
  if (splitNextRead_ > 0 && out.size() > splitNextRead_) {
    const auto cut = out.begin() + static_cast<std::ptrdiff_t>(splitNextRead_);
    arrivals_.insert(arrivals_.begin(), Arrival{now, Bytes(cut, out.end())});
    out.erase(cut, out.end());
    splitNextRead_ = 0;
  }
  return out;
}

bool FakeSerialPort::WaitForBytes(Duration timeout) {
  ++waitCalls_;
  emptyLooksInARow_ = 0;
  if (timeout < Duration::zero()) timeout = Duration::zero();
  longestWait_ = std::max(longestWait_, timeout);
  if (Arrived() > 0) return true;
  MonotonicTime until = clock_.MonotonicNow() + timeout;
  // The clock stops at the first arrival: with a timeout of 100 ms and bytes due in 30 ms, only 30
  // ms pass.
  if (!lost_ && !arrivals_.empty()) until = std::min(until, arrivals_.front().at);
  clock_.AdvanceTo(until);
  return Arrived() > 0;
}

bool FakeSerialPort::WaitForCount(std::size_t count, Duration timeout) {
  ++waitCalls_;
  countsAsked_.push_back(count);
  emptyLooksInARow_ = 0;
  if (timeout < Duration::zero()) timeout = Duration::zero();
  longestWait_ = std::max(longestWait_, timeout);
  // A count of 0 is treated as 1, and larger ones are capped, so the wait can end with fewer bytes
  // than were asked for.
  const std::size_t wanted = std::clamp<std::size_t>(count, 1, kLargestWaitCount);
  // A line that is gone ends the wait at once, as a hang-up does.
  if (lost_) return false;
  MonotonicTime until = clock_.MonotonicNow() + timeout;
  {
    // The arrival that brings the count, if one does within the wait.
    std::size_t n = 0;
    for (const Arrival& a : arrivals_) {
      n += a.bytes.size();
      if (n >= wanted) {
        // With 3 bytes due in 10 ms and 5 more in 20 ms, a wait for 6 ends at 20 ms. The max keeps
        // an arrival already past from setting a target behind the present. If the count is never
        // reached, the whole timeout passes.
        until = std::min(until, std::max(a.at, clock_.MonotonicNow()));
        break;
      }
    }
  }
  if (Arrived() >= wanted) return true;
  clock_.AdvanceTo(until);
  return Arrived() >= wanted;
}

void FakeSerialPort::Sleep(Duration duration) {
  ++sleeps_;
  emptyLooksInARow_ = 0;
  if (duration < Duration::zero()) duration = Duration::zero();
  longestSleep_ = std::max(longestSleep_, duration);
  // The lateness set by the test is added to the clock only; longestSleep_ keeps what the host
  // asked for.
  clock_.Advance(duration + sleepsLate_);
}

// Reads what is due and drops it; bytes due later stay queued.
void FakeSerialPort::DiscardInput() {
  ++discards_;
  ReadAll();
}

}  // namespace tovrex::testing
