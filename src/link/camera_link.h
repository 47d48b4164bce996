#pragma once
// One request/reply exchange with the camera: SendCommand frames a command
// with the current sequence byte, writes it, waits for the reply frame within
// a whole-reply deadline and returns a result code. The link owns the reply
// frame, the sequence index and the cancel flag.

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

class CameraLink {
 public:
  CameraLink(SerialPort& port, EventPump& pump, Clock& clock);

  // Fills the sequence table and rewinds the index to 0; called after every
  // successful opening of the port.
  void InitSequence();

  // Results 0, 1, 2, 3 or 9; the reply stays in ReplyFrame(). Bytes waiting
  // before the request are dropped first: the camera speaks only when spoken
  // to, so they are the late end of an earlier reply. A line that refuses the
  // write or goes away during the wait gives 3. Called from an event handler
  // while another exchange waits, it writes nothing and returns 3.
  ResultCode SendCommand(const Bytes& command, int timeoutSeconds);
  // Waits for the reply frame; results 0, 1 or 2 (3 for a line that is gone).
  // A completed frame shorter than three bytes has no checksum and gives 2.
  ResultCode ReceiveFrame(int timeoutSeconds);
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
  ResultCode CheckCompletedFrame();

  SerialPort& port_;
  EventPump& pump_;
  Clock& clock_;
  Bytes reply_;
  SequenceTable sequencePrefix_{};
  int sequenceIndex_ = 0;
  bool cancelRequested_ = false;
  bool busy_ = false;
};

}  // namespace tovrex
