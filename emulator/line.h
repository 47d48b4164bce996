#pragma once
// The camera's end of the serial line: receives the host's bytes, sends
// replies at the chosen line rate, and drops the line after a byte budget.
//
// Paced, every byte leaves when its 10-bit slot on the line ends, as a real
// line hands it over; how the bytes reach the host then depends on what sits
// between the line and the host:
//   burst    once a millisecond, the bytes whose slots have ended are
//            written together (a UART with a FIFO: a few bytes at a time),
//            the reply's last byte at the end of its own slot;
//   uart     each byte is written on its own at the end of its slot;
//   fifo     a 16550 UART whose receive FIFO hands its bytes over when it
//            holds its trigger level (1, 4, 8 or 14 bytes), or when no byte
//            has come for four characters' time;
//   bytes    groups of a fixed number of bytes, each as soon as it is
//            complete, the last one when the reply ends;
//   adapter  a USB adapter: the bytes collect in a packet that goes out when
//            it holds 62 bytes, or when the adapter's latency timer runs out
//            (the timer restarts with every packet it sends).

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "bytes.h"

namespace tovrex::emulator {

enum class Delivery { kBurst, kUart, kFifo, kBytes, kAdapter };

struct Pacing {
  int bits_per_second = 0;  // 0: no pacing
  Delivery delivery = Delivery::kBurst;
  int adapter_latency_ms = 16;  // for kAdapter
  std::size_t group = 14;       // for kFifo (the trigger level) and kBytes
};

// How far one write of a reply hands its bytes over, from byte `done`, at
// `now`, byte k being due at `release[k]`: a UART one byte (the host sees
// every byte on its own), anything else every byte that is due.
std::size_t WriteEnd(Delivery delivery,
                     const std::vector<std::chrono::steady_clock::time_point>& release,
                     std::size_t done, std::chrono::steady_clock::time_point now);

class Line {
 public:
  using Clock = std::chrono::steady_clock;

  // `drop_after`: camera bytes after which the line goes dead.
  Line(int master, Pacing pacing, std::optional<std::uint64_t> drop_after,
       const volatile sig_atomic_t& stop);

  // Host bytes that arrived, waiting up to `timeout_ms` when none are buffered.
  // Empty on time-out; sets HostGone() when the line is unusable.
  Bytes Receive(int timeout_ms);

  // A descriptor looked at in every wait on the line; `ready` runs when it
  // can be read.
  void Watch(int fd, std::function<void()> ready);

  // Writes a line "gap NANOSECONDS" to `file` for every reply: the time from
  // the moment its last byte was handed to the host to the moment the
  // host's next bytes were read, measured on the line's side.
  void LogGaps(std::FILE* file) { gap_log_ = file; }

  // Sends `bytes` once the host's bytes so far would have arrived at the line
  // rate, each byte at the end of its slot. Returns the bytes actually sent
  // (fewer when the line was dropped or the emulator is stopping).
  Bytes Send(const Bytes& bytes);

  bool Dropped() const { return dropped_; }
  bool HostGone() const { return host_gone_; }

  // The time `count` bytes take on the line.
  Clock::duration ByteTime(std::uint64_t count) const;
  // When each byte of a reply starting at `start` is handed to the host.
  std::vector<Clock::time_point> ReleaseTimes(Clock::time_point start, std::size_t count);

 private:
  // Waits until `when`, collecting host bytes meanwhile.
  void WaitUntil(Clock::time_point when);
  // One poll/read waiting at most `timeout`; returns false on a fatal line
  // error.
  bool Collect(Clock::duration timeout, bool want_write);
  // The reply has been handed over (all of it when `whole`).
  void NoteReplyEnd(bool whole);
  // Writes bytes [from, to) of `bytes`; returns how many went out.
  std::size_t WriteOut(const Bytes& bytes, std::size_t from, std::size_t to);

  int master_;
  int watch_ = -1;
  std::FILE* gap_log_ = nullptr;
  bool awaiting_host_ = false;
  Clock::time_point reply_end_{};
  std::function<void()> watch_ready_;
  Pacing pacing_;
  std::optional<std::uint64_t> drop_after_;
  const volatile sig_atomic_t& stop_;
  std::uint64_t sent_total_ = 0;
  bool dropped_ = false;
  bool host_gone_ = false;
  bool writable_ = false;
  Bytes received_;
  Clock::time_point host_done_{};    // when the host's last byte would have arrived
  Clock::time_point camera_free_{};  // when the camera's last byte is out
  Clock::time_point last_packet_{};  // when the adapter last sent a packet
};

}  // namespace tovrex::emulator
