#pragma once
// One request/reply exchange with the camera: SendCommand frames a command
// with the current sequence byte, writes it, waits for the reply frame within
// a whole-reply deadline and returns a result code. The link owns the reply
// frame, the sequence index and the cancel flag.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

#include "common/bytes.h"
#include "common/result_codes.h"
#include "link/frame.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/serial_port.h"

namespace tovrex {

// The reply time-out actually used: 1 to 60 seconds as given, anything else 3.
std::chrono::seconds ReplyTimeout(std::chrono::seconds timeout);

// Longest wait on the port between two runs of the event pump (25 a second
// keep a window responsive). A wait ends early when the bytes it waits for
// are there, so it costs no time on a reply.
inline constexpr auto kEventSlice = std::chrono::milliseconds(40);
// How much later than the line rate allows the bytes of a reply may come
// before a wait for them gives up and looks (a reply that came out shorter
// than expected has ended by then): a FIFO's time-out, a scheduler's delay.
inline constexpr auto kLateBytes = std::chrono::milliseconds(2);
// A reply is slept through while it crosses the line, up to kTailTime (twice
// as long as the latest sleeps ended late, when that is more: a busy machine)
// before the earliest moment it can be complete; then the link waits for the
// bytes still due as a count, so that the system wakes it once they are all
// there and the end byte is taken the moment it comes.
inline constexpr auto kTailTime = std::chrono::milliseconds(5);
// The longest a line may hold back bytes that have crossed it before it hands
// them over: a USB adapter's latency timer of 16 ms, and a margin. The first
// bytes of a reply that starts late tell when its end can come at the
// earliest, give or take this much.
inline constexpr auto kHeldBackTime = std::chrono::milliseconds(20);

// An expected reply length that is not known: the wait wakes for every byte.
inline constexpr std::size_t kReplyLengthUnknown = 0;

// No reply is longer than a 1024-byte block with its seven-byte header, framed,
// with every byte escaped (2067 bytes on the line). Whatever keeps coming
// beyond this many bytes is no reply: the exchange ends with result 5.
inline constexpr std::size_t kMaxReplyLength = 4096;

// Before the reset frame the line is cleared of what an earlier run may have
// left on it (its last reply, still arriving): what the system holds is
// thrown away, and so is everything that comes until the line has been quiet
// this long (and, once bytes came, for the time of a block at the line rate).
inline constexpr auto kQuietLine = std::chrono::milliseconds(30);
// A whole block reply on the line: its header, 1024 bytes and the framing.
inline constexpr std::size_t kBlockReplyBytes = 1035;

class CameraLink {
 public:
  CameraLink(SerialPort& port, EventPump& pump, Clock& clock);

  // Fills the sequence table and rewinds the index to 0; called after every
  // successful opening of the port. What the link learned of the camera's
  // sequence bytes is forgotten (another camera may be on the line).
  void InitSequence();

  // Results 0, 1, 2, 3, 5, 9 or 11; the reply stays in ReplyFrame(). Bytes
  // waiting before the request are dropped first: the camera speaks only when
  // spoken to, so they are the late end of an earlier reply. A line that goes
  // away (hang-up, end of file, I/O error, the device gone), before the write
  // or during the wait, gives ResultLineLost; a write the line refuses
  // otherwise gives 3, a reply longer than kMaxReplyLength gives 5. Called
  // from an event handler while another exchange waits, it writes nothing and
  // returns 3.
  //
  // `expectedReplyLength` is the length on the line of the reply as the camera
  // normally sends it (unescaped: escapes only make it longer). With it and
  // the line rate, the wait sleeps while all but the last bytes cross the line
  // (nothing is woken for them), and then waits for the bytes still due as a
  // count (the system wakes it once they are all there), so that it takes the
  // end byte the moment it arrives; a reply that comes out shorter costs at
  // most one sleep (kEventSlice). A line seen to bring bytes faster than its
  // rate is not slept for.
  //
  // A reply whose sequence byte the camera gave to an earlier request is the
  // late reply to that one: when the camera is seen to give each request a
  // sequence byte of its own, such a frame is dropped and the wait goes on for
  // the reply to this request. A camera that does not number its replies so
  // is taken as it is; the echo of the request is never dropped.
  ResultCode SendCommand(const Bytes& command, std::chrono::seconds timeout,
                         std::size_t expectedReplyLength = kReplyLengthUnknown);
  // Waits for the reply frame; results 0, 1 or 2 (11 for a line that is gone,
  // 5 for a reply past kMaxReplyLength). A completed frame shorter than three
  // bytes has no checksum and gives 2.
  ResultCode ReceiveFrame(std::chrono::seconds timeout,
                          std::size_t expectedReplyLength = kReplyLengthUnknown);
  // Work that does not change what goes on the line next (a digest of what
  // was written, the progress shown) waits for the next request to be
  // written: it then runs while that reply crosses the line, not between a
  // reply and the next request. It runs before the next call of SendCommand,
  // ReceiveFrame or SendResetFrame returns, whatever its result (a refused
  // write or a cancel included), and before anything else is read from the
  // line; RunDeferred() runs it at once.
  void RunAfterNextWrite(std::function<void()> work);
  void RunDeferred();

  // Clears the line (kQuietLine), sends the reset frame, waits 1 second for
  // an answer that it ignores, and rewinds the index to 0.
  void SendResetFrame();

  // The last reply, unstuffed, start byte to end byte.
  const Bytes& ReplyFrame() const { return reply_; }
  // The reply without start, sequence, checksum and end byte (empty when the
  // frame is shorter than four bytes).
  Bytes ReplyPayload() const;
  // Reply byte n counted from 1, or -1 when the reply is shorter.
  int ReplyByte(std::size_t n) const;

  // True while an exchange waits for its reply (event handlers run then).
  bool Busy() const { return busy_; }
  // The camera answered (result 0) less than kEventSlice ago and no request
  // has been written since: it waits for the next one. Work between two
  // exchanges that can wait a little (the window's events) waits for that
  // write; the reply wait runs events while the reply crosses the line.
  // A camera that answers before the link looks never lets the reply wait
  // run them: once they last ran an event slice ago, nothing is due, and
  // they run between the exchanges.
  bool RequestDue() const;
  // The program's events have just run (by the link or by the caller).
  void NoteEventsRan();

  bool CancelRequested() const { return cancelRequested_; }
  void RequestCancel() { cancelRequested_ = true; }
  void ClearCancel() { cancelRequested_ = false; }

  int SequenceIndex() const { return sequenceIndex_; }
  const SequenceTable& SequencePrefix() const { return sequencePrefix_; }

  SerialPort& Port() { return port_; }
  EventPump& Pump() { return pump_; }
  Clock& TheClock() { return clock_; }

 private:
  void DiscardStaleInput();
  void ClearLine();
  // Adds arrived bytes to the reply; false once it would pass the bound (the
  // reply then keeps its first kMaxReplyLength bytes).
  bool Collect(const Bytes& arrived);
  // The reply loop; `requestBytes` is the length of the frame just written,
  // which has to cross the line before the reply can; `requestIndex` its
  // sequence index (none for the reset frame).
  // `written` is when the request went on the line.
  ResultCode ReceiveReply(std::chrono::seconds timeout, std::size_t expectedReplyLength,
                          std::size_t requestBytes, std::optional<int> requestIndex,
                          MonotonicTime written);
  // One wait for the part of the reply still to come. `firstArrival` is when
  // the first bytes of the reply were read, and how many.
  struct Arrival {
    MonotonicTime at;
    std::size_t bytes = 0;
  };
  // `silent`: the last wait for bytes brought none, and the next one ends at
  // the first byte that comes.
  enum class Wait { Slept, ForBytes };
  Wait WaitForRest(std::size_t expectedReplyLength, std::size_t requestBytes, MonotonicTime written,
                   MonotonicTime deadline, const std::optional<Arrival>& firstArrival, bool silent);
  // The earliest moment the reply can be complete, less the tail that is not
  // slept through; none when the line is not known.
  std::optional<MonotonicTime> SleepUntil(std::size_t expectedReplyLength, std::size_t requestBytes,
                                          MonotonicTime written,
                                          const std::optional<Arrival>& firstArrival) const;
  // Notes a line that brings bytes faster than its rate could.
  void NoteLineSpeed(MonotonicTime written);
  Duration TailTime() const;
  void NoteSleepLateness(Duration late);
  // Bytes of the reply still to come, at least (escapes seen so far do not
  // count against the expected length).
  std::size_t BytesStillDue(std::size_t expectedReplyLength) const;
  // The time `bytes` bytes take on the line; zero when the rate is unknown.
  Duration LineTime(std::size_t bytes) const;
  ResultCode CheckCompletedFrame();
  // Drops complete frames at the front of the reply that are late replies to
  // earlier requests.
  void DropLateReplies(int requestIndex);
  bool IsLateReply(const Bytes& frame, int requestIndex) const;
  void NoteReplySequence(int requestIndex);

  SerialPort& port_;
  EventPump& pump_;
  std::optional<MonotonicTime> answered_;  // the last reply taken, until the next write
  Clock& clock_;
  MonotonicTime eventsRan_;  // events last run (the link's start before)
  Bytes reply_;
  SequenceTable sequencePrefix_{};
  int sequenceIndex_ = 0;
  bool cancelRequested_ = false;
  bool busy_ = false;
  // The sequence byte the camera put in its reply to a request of each
  // sequence index, as seen in correct replies.
  std::array<std::optional<std::uint8_t>, std::tuple_size_v<SequenceTable>> replySequence_{};
  // A line that has brought more bytes than its rate allows (a peer on a
  // pseudo-terminal that does not pace) is not slept for; the note holds
  // while the rate stays the same.
  int fasterLineRate_ = 0;
  // How late the latest sleeps ended.
  Duration sleepLateness_{};
  std::vector<std::function<void()>> deferred_;
};

}  // namespace tovrex
