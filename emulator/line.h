#pragma once
// The camera's end of the serial line: receives the host's bytes, sends
// replies at the chosen line rate, and drops the line after a byte budget.

#include <chrono>
#include <cstdint>
#include <optional>

#include "bytes.h"

namespace tovrex::emulator {

class Line {
 public:
  using Clock = std::chrono::steady_clock;

  // `bits_per_second` 0: no pacing. `drop_after`: camera bytes after which
  // the line goes dead.
  Line(int master, int bits_per_second, std::optional<std::uint64_t> drop_after,
       const volatile int& stop);

  // Host bytes that arrived, waiting up to `timeout_ms` when none are buffered.
  // Empty on time-out; sets HostGone() when the line is unusable.
  Bytes Receive(int timeout_ms);

  // Sends `bytes` once the host's bytes so far would have arrived at the line
  // rate, spread over the time they take. Returns the bytes actually sent
  // (fewer when the line was dropped or the emulator is stopping).
  Bytes Send(const Bytes& bytes);

  bool Dropped() const { return dropped_; }
  bool HostGone() const { return host_gone_; }

 private:
  Clock::duration ByteTime(std::uint64_t count) const;
  // Waits until `when`, collecting host bytes meanwhile.
  void WaitUntil(Clock::time_point when);
  // One poll/read; returns false on a fatal line error.
  bool Collect(int timeout_ms, bool want_write);

  int master_;
  int bits_per_second_;
  std::optional<std::uint64_t> drop_after_;
  const volatile int& stop_;
  std::uint64_t sent_total_ = 0;
  bool dropped_ = false;
  bool host_gone_ = false;
  bool writable_ = false;
  Bytes received_;
  Clock::time_point host_done_{};    // when the host's last byte would have arrived
  Clock::time_point camera_free_{};  // when the camera's last byte is out
};

}  // namespace tovrex::emulator
