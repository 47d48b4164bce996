#pragma once
// One request/reply exchange with the camera: SendCommand frames a command
// with the current sequence byte, writes it, waits for the reply frame within
// a whole-reply deadline and returns a result code. The link owns the reply
// frame, the sequence index and the cancel flag.

#include <cstddef>
#include <cstdint>

#include "common/bytes.h"
#include "common/result_codes.h"
#include "link/frame.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/serial_port.h"

namespace tovrex {

// The reply time-out actually used: 1 to 60 seconds as given, anything else 3.
int ReplyTimeoutSeconds(int timeoutSeconds);

// Longest wait on the port in one pass that found no bytes. The wait ends
// early when bytes arrive, so it costs no time on a reply, only CPU-free
// sleep while nothing comes.
inline constexpr int kWaitSliceMilliseconds = 10;

// Longest sleep while the bytes of an expected reply cross the line. Events
// are pumped after each (25 times a second keeps a window responsive), and a
// reply that comes out shorter than expected costs at most one sleep.
inline constexpr int kFrameSleepMilliseconds = 40;
// The first sleep of a reply is at most this long: a short reply (a last
// block whose length nobody knew) has ended within it, and costs no more.
inline constexpr int kFirstFrameSleepMilliseconds = 20;

// An expected reply length that is not known: the wait wakes for every byte.
inline constexpr std::size_t kReplyLengthUnknown = 0;

// No reply is longer than a 1024-byte block with its seven-byte header, framed,
// with every byte escaped (2067 bytes on the line). Whatever keeps coming
// beyond this many bytes is no reply: the exchange ends with result 5.
inline constexpr std::size_t kMaxReplyLength = 4096;

class CameraLink {
 public:
  CameraLink(SerialPort& port, EventPump& pump, Clock& clock);

  // Fills the sequence table and rewinds the index to 0; called after every
  // successful opening of the port.
  void InitSequence();

  // Results 0, 1, 2, 3, 5 or 9; the reply stays in ReplyFrame(). Bytes
  // waiting before the request are dropped first: the camera speaks only when
  // spoken to, so they are the late end of an earlier reply. A line that
  // refuses the write or goes away during the wait gives 3, a reply longer
  // than kMaxReplyLength gives 5. Called from an event handler while another
  // exchange waits, it writes nothing and returns 3.
  //
  // `expectedReplyLength` is the length on the line of the reply as the camera
  // normally sends it (unescaped: escapes only make it longer). With it and
  // the port's line rate, the wait sleeps while those bytes cross the line
  // instead of waking for each one, and still takes the last bytes the moment
  // they arrive; a reply that comes out shorter costs at most one sleep
  // (kFrameSleepMilliseconds). A line seen to be faster than its rate is
  // waited on byte by byte.
  ResultCode SendCommand(const Bytes& command, int timeoutSeconds,
                         std::size_t expectedReplyLength = kReplyLengthUnknown);
  // Waits for the reply frame; results 0, 1 or 2 (3 for a line that is gone,
  // 5 for a reply past kMaxReplyLength). A completed frame shorter than three
  // bytes has no checksum and gives 2.
  ResultCode ReceiveFrame(int timeoutSeconds,
                          std::size_t expectedReplyLength = kReplyLengthUnknown);
  // The reset frame, a 1-second wait whose answer is ignored, index back to 0.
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
  // Adds arrived bytes to the reply; false once it would pass the bound (the
  // reply then keeps its first kMaxReplyLength bytes).
  bool Collect(const Bytes& arrived);
  // The reply loop; `requestBytes` is the length of the frame just written,
  // which has to cross the line before the reply can.
  ResultCode ReceiveReply(int timeoutSeconds, std::size_t expectedReplyLength,
                          std::size_t requestBytes);
  // Notes a line that brings bytes faster than its rate could.
  void NoteLineSpeed(double written);
  // One wait of the reply loop for the part of the reply still to come;
  // `written` is when the request was written. A `stalled` reply is waited
  // for byte by byte. True when it slept.
  bool WaitForRest(std::size_t expectedReplyLength, std::size_t requestBytes, double written,
                   bool stalled);
  ResultCode CheckCompletedFrame();

  SerialPort& port_;
  EventPump& pump_;
  Clock& clock_;
  Bytes reply_;
  SequenceTable sequencePrefix_{};
  int sequenceIndex_ = 0;
  bool cancelRequested_ = false;
  bool busy_ = false;
  // A line that has brought more bytes than its rate allows (a peer on a
  // pseudo-terminal that does not pace) is not slept for; the note holds
  // while the rate stays the same.
  int fasterLineRate_ = 0;
};

}  // namespace tovrex
