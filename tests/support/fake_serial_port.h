#pragma once
// A serial port played by the test. Every frame the host writes is recorded
// and may be answered from a queue of replies or by a responder function;
// replies can arrive in pieces and late. Time is a ManualClock: a wait moves
// it on to the moment the bytes it waits for have arrived, or to the end of
// the wait, so time-outs of many seconds pass at once.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "platform/serial_port.h"
#include "support/manual_clock.h"

namespace tovrex::testing {

// A piece of a reply that arrives `delaySeconds` after the host's write.
struct ReplyPiece {
  Bytes bytes;
  double delaySeconds = 0;
};

// A camera frame as the camera sends it: C0, sequence byte, payload, checksum,
// C1, with every reserved byte of payload and checksum escaped. Made here
// independently of the program's framing code.
Bytes CameraReplyFrame(const Bytes& payload, std::uint8_t sequence = 0x11);
// The same with a checksum that is off by one.
Bytes CameraReplyFrameBadChecksum(const Bytes& payload, std::uint8_t sequence = 0x11);

class FakeSerialPort final : public SerialPort {
 public:
  // Receives each written byte string; may call Deliver() to answer it.
  using Responder = std::function<void(const Bytes& written, FakeSerialPort& port)>;

  explicit FakeSerialPort(ManualClock& clock) : clock_(clock) {}

  // --- The camera's side ---
  // The next write is answered by `reply` arriving after `delaySeconds`.
  void QueueReply(const Bytes& reply, double delaySeconds = 0);
  void QueueReplyPieces(std::vector<ReplyPiece> pieces);
  // The next write gets no answer.
  void QueueNoReply();
  // Writes beyond the queue go to the responder (none: no answer).
  void SetResponder(Responder responder) { responder_ = std::move(responder); }
  // Bytes that arrive `delaySeconds` from now.
  void Deliver(const Bytes& bytes, double delaySeconds = 0);
  // The next read that finds bytes takes only the first `bytes` of them; the
  // rest is there for the look after it (a system that hands a group over
  // in pieces).
  void SplitNextRead(std::size_t bytes) { splitNextRead_ = bytes; }
  // The line goes away now: nothing more arrives, LineLost() turns true.
  void DropLine() { lost_ = true; }
  // The line is back (an adapter plugged in again): what was under way when
  // it went is gone.
  void RestoreLine() {
    lost_ = false;
    arrivals_.clear();
  }
  // What Open() reports; the port is open afterwards only on success.
  void SetOpenResult(const PortOpenResult& result) { openResult_ = result; }
  // Writes are refused from now on.
  void SetWriteFails(bool fails) { writeFails_ = fails; }
  // Every sleep lasts this much longer than asked, as on a busy machine.
  void SetSleepsLate(Duration late) { sleepsLate_ = late; }

  // --- What the host did ---
  const std::vector<Bytes>& Writes() const { return writes_; }
  const std::vector<std::string>& AppliedSettings() const { return settings_; }
  int OpenCalls() const { return openCalls_; }
  int CloseCalls() const { return closeCalls_; }
  // Waits on the port: the host's wake-ups (waits for a count included).
  int WaitCalls() const { return waitCalls_; }
  // The counts asked for by waits for a count, in order.
  const std::vector<std::size_t>& CountsAsked() const { return countsAsked_; }
  // The longest wait asked for.
  Duration LongestWaitAsked() const { return longestWait_; }
  // Sleeps, and the longest one.
  int Sleeps() const { return sleeps_; }
  Duration LongestSleep() const { return longestSleep_; }
  // Times DiscardInput() was called.
  int Discards() const { return discards_; }
  // Set when the host looked for bytes many times in a row without waiting;
  // the clock is then moved on a little so that a spinning loop still ends.
  bool SpinDetected() const { return spinDetected_; }

  // --- SerialPort ---
  void ApplySettings(const LineSettings& settings) override;
  // The speed of the settings applied last ("38400,N,8,1" gives 38400).
  int BitsPerSecond() const override { return bitsPerSecond_; }
  void SetDevice(const std::string& device) override { device_ = device; }
  std::string Device() const override { return device_; }
  PortOpenResult Open() override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  bool Write(const Bytes& bytes) override;
  std::size_t BytesWaiting() override;
  Bytes ReadAll() override;
  // Moves the clock on to the next arrival, or to the end of the wait.
  bool WaitForBytes(Duration timeout) override;
  // Moves the clock on to the arrival that makes `count` bytes waiting (at
  // most kLargestWaitCount), or to the end of the wait: the arrivals before
  // it wake nothing, as with the terminal interface's minimum count.
  bool WaitForCount(std::size_t count, Duration timeout) override;
  // The whole time passes, as with the real port: whatever arrives meanwhile
  // waits to be read.
  void Sleep(Duration duration) override;
  void DiscardInput() override;
  bool LineLost() override { return lost_; }

 private:
  struct Arrival {
    MonotonicTime at;
    Bytes bytes;
  };
  std::size_t Arrived() const;
  void NoteLook(bool found);

  ManualClock& clock_;
  std::deque<std::vector<ReplyPiece>> queue_;
  Responder responder_;
  std::vector<Arrival> arrivals_;
  std::size_t splitNextRead_ = 0;
  std::vector<Bytes> writes_;
  std::vector<std::string> settings_;
  std::string device_;
  PortOpenResult openResult_;
  bool open_ = false;
  bool lost_ = false;
  bool writeFails_ = false;
  int openCalls_ = 0;
  int closeCalls_ = 0;
  int waitCalls_ = 0;
  std::vector<std::size_t> countsAsked_;
  Duration longestWait_{};
  int sleeps_ = 0;
  Duration longestSleep_{};
  Duration sleepsLate_{};
  int discards_ = 0;
  int bitsPerSecond_ = 0;
  int emptyLooksInARow_ = 0;
  bool spinDetected_ = false;
};

}  // namespace tovrex::testing
