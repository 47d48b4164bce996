/*
 * Plays the serial line on a descriptor: it takes in the host's bytes and sends replies no faster
 * than the chosen line rate would carry them. Send picks a start time, asks ReleaseTimes when each
 * byte is due, sleeps in WaitUntil and writes with WriteOut. Their waits, and that of Receive, go
 * through Collect, the one place that reads, so host bytes gather in received_ even while a reply
 * goes out. dropped_ and host_gone_ are not cleared once set; like the stop flag, they end the
 * sending.
 */
#include "line.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tovrex::emulator {

namespace {

constexpr std::uint64_t kBitsPerByte = 10;  // start bit, eight data bits, stop bit
// Data bytes in one USB packet of an FTDI adapter (64 bytes, two of them
// status).
constexpr std::size_t kAdapterPacketBytes = 62;

// A negative time becomes zero, because ppoll refuses one and Collect would report a failure.
timespec ToTimespec(Line::Clock::duration d) {
  if (d < Line::Clock::duration::zero()) d = Line::Clock::duration::zero();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

}  // namespace

Line::Line(int master, Pacing pacing, std::optional<std::uint64_t> drop_after,
           const volatile sig_atomic_t& stop)
    : master_(master), pacing_(pacing), drop_after_(drop_after), stop_(stop) {
  // The adapter's latency ticks count from here until its first packet.
  last_packet_ = Clock::now();
}

// The byte at `done` counts as due unchecked, since Send has waited for it. With `done` 3, bytes 4
// and 5 due and byte 6 not, the result is 6.
std::size_t WriteEnd(Delivery delivery,
                     const std::vector<std::chrono::steady_clock::time_point>& release,
                     std::size_t done, std::chrono::steady_clock::time_point now) {
  std::size_t upto = done + 1;
  if (delivery == Delivery::kUart) return upto;
  while (upto < release.size() && release[upto] <= now) ++upto;
  return upto;
}

// Multiplies before dividing, so rounding does not add up: at 38400 bit/s one byte takes 260,416
// ns and three take 781,250.
Line::Clock::duration Line::ByteTime(std::uint64_t count) const {
  if (pacing_.bits_per_second <= 0) return Clock::duration::zero();
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::nanoseconds(count * kBitsPerByte * std::uint64_t{1'000'000'000} /
                               static_cast<std::uint64_t>(pacing_.bits_per_second)));
}

void Line::Watch(int fd, std::function<void()> ready) {
  watch_ = fd;
  watch_ready_ = std::move(ready);
}

bool Line::Collect(Clock::duration timeout, bool want_write) {
  if (master_ < 0) return false;
  pollfd entries[2] = {{master_, static_cast<short>(POLLIN | (want_write ? POLLOUT : 0)), 0},
                       {watch_, POLLIN, 0}};
  pollfd& entry = entries[0];
  const timespec wait = ToTimespec(timeout);
  const int ready = ppoll(entries, watch_ >= 0 ? 2 : 1, &wait, nullptr);
  // A signal is no failure: the caller's loop comes round and sees the stop flag.
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return true;
  if (watch_ >= 0 && (entries[1].revents & POLLIN) && watch_ready_) watch_ready_();
  if (entry.revents & POLLOUT) writable_ = true;
  if (entry.revents & (POLLIN | POLLHUP | POLLERR)) {
    std::uint8_t buffer[4096];
    // Reads until nothing is left, so the descriptor must be non-blocking or the last read would
    // hang.
    for (;;) {
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got > 0) {
        const auto now = Clock::now();
        if (awaiting_host_ && gap_log_ != nullptr) {
          std::fprintf(
              gap_log_, "gap %lld\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::nanoseconds>(now - reply_end_).count()));
          std::fflush(gap_log_);
        }
        awaiting_host_ = false;
        // The bytes come in at once, so their arrival at the line rate is worked out. At 9600
        // bit/s, 96 bytes read at 0 ms end at 100 ms; 48 more read at 20 ms end at 150 ms, not at
        // 70.
        host_done_ = std::max(host_done_, now) + ByteTime(static_cast<std::uint64_t>(got));
        received_.insert(received_.end(), buffer, buffer + got);
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      // EIO or end of file: nobody can reach the line any more.
      host_gone_ = true;
      return false;
    }
  }
  return true;
}

// Bytes gathered during an earlier wait are returned without polling; the swap leaves received_
// empty for the next round.
Bytes Line::Receive(int timeout_ms) {
  if (received_.empty() && !dropped_) Collect(std::chrono::milliseconds(timeout_ms), false);
  Bytes bytes;
  bytes.swap(received_);
  return bytes;
}

void Line::NoteReplyEnd(bool whole) {
  reply_end_ = Clock::now();
  // Host bytes that came while the reply went out are no answer to it.
  awaiting_host_ = whole && received_.empty();
}

// Collect returns early when bytes or a signal come, so the time left is worked out afresh in each
// round.
void Line::WaitUntil(Clock::time_point when) {
  while (!stop_ && !host_gone_) {
    const auto left = when - Clock::now();
    if (left <= Clock::duration::zero()) return;
    if (!Collect(left, false)) return;
  }
}

// The times do not decrease from byte to byte, which WriteEnd relies on when it stops at the first
// byte not yet due. The adapter case moves last_packet_ on, so call this once per reply, in
// sending order.
std::vector<Line::Clock::time_point> Line::ReleaseTimes(Clock::time_point start,
                                                        std::size_t count) {
  std::vector<Clock::time_point> release(count);
  const auto slot_end = [&](std::size_t k) { return start + ByteTime(k + 1); };
  if (pacing_.delivery == Delivery::kUart) {
    for (std::size_t k = 0; k < count; ++k) release[k] = slot_end(k);
    return release;
  }
  if (pacing_.delivery == Delivery::kFifo) {
    // A group leaves when the FIFO holds its trigger level; the rest of the
    // reply four characters after its last byte, when the FIFO's time-out
    // sees the line quiet.
    const std::size_t trigger = std::max<std::size_t>(pacing_.group, 1);
    const auto timeout = ByteTime(4);
    // With trigger 14 and 30 bytes, bytes 0 to 13 leave when slot 14 ends, 14 to 27 when slot 28
    // ends, and the last two four characters after slot 30.
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t group_end = (k / trigger + 1) * trigger;
      release[k] = group_end <= count ? slot_end(group_end - 1) : slot_end(count - 1) + timeout;
    }
    return release;
  }
  if (pacing_.delivery == Delivery::kBytes) {
    const std::size_t size = std::max<std::size_t>(pacing_.group, 1);
    for (std::size_t k = 0; k < count; ++k) {
      release[k] = slot_end(std::min(count, (k / size + 1) * size) - 1);
    }
    return release;
  }
  if (pacing_.delivery == Delivery::kBurst) {
    // Once a millisecond, everything whose slot has ended; the end of the
    // reply goes at the end of its own slot, so that the line's time is not
    // stretched by the emulator's rhythm.
    const auto last = slot_end(count - 1);
    // At 38400 bit/s the first three slots end within 0.79 ms and leave at 1 ms; the fourth ends
    // at 1.04 ms and waits for 2 ms, or for the reply's end if that is sooner.
    for (std::size_t k = 0; k < count; ++k) {
      release[k] =
          std::min(last, start + std::chrono::ceil<std::chrono::milliseconds>(ByteTime(k + 1)));
    }
    return release;
  }
  const auto latency = std::chrono::duration_cast<Clock::duration>(
      std::chrono::milliseconds(std::max(pacing_.adapter_latency_ms, 1)));
  for (std::size_t k = 0; k < count;) {
    // The first tick of the latency timer after this byte has come in; ticks
    // without data in between sent empty packets and kept the rhythm.
    const auto entered = slot_end(k);
    auto tick = last_packet_ + latency;
    // The tick must lie after `entered`, or the loop below would take no byte and never end. With
    // 16 ms latency and the last packet at 0, a byte entering at 40 ms gets the tick at 48.
    if (entered >= tick) tick += ((entered - tick) / latency + 1) * latency;
    const std::size_t first = k;
    while (k < count && slot_end(k) < tick && k - first < kAdapterPacketBytes) ++k;
    const auto sent = k - first == kAdapterPacketBytes ? slot_end(k - 1) : tick;
    for (std::size_t i = first; i < k; ++i) release[i] = sent;
    last_packet_ = sent;
  }
  return release;
}

std::size_t Line::WriteOut(const Bytes& bytes, std::size_t from, std::size_t to) {
  std::size_t done = from;
  while (done < to && !stop_ && !host_gone_) {
    std::size_t chunk = to - done;
    // The budget covers all replies together: with a limit of 100 and 90 already sent, a chunk of
    // 20 is cut to 10.
    if (drop_after_) {
      const std::uint64_t budget = *drop_after_ > sent_total_ ? *drop_after_ - sent_total_ : 0;
      chunk = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, budget));
      if (chunk == 0) {
        dropped_ = true;
        break;
      }
    }
    const ssize_t written = write(master_, bytes.data() + done, chunk);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
      sent_total_ += static_cast<std::uint64_t>(written);
      if (drop_after_ && sent_total_ >= *drop_after_) {
        dropped_ = true;
        break;
      }
      continue;
    }
    // A full buffer or a signal is no loss and falls through to the wait, whose 100 ms rounds keep
    // the stop flag in view.
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      host_gone_ = true;
      break;
    }
    // The host is not reading: wait for room, still taking its bytes in.
    writable_ = false;
    while (!writable_ && !stop_ && !host_gone_) Collect(std::chrono::milliseconds(100), true);
  }
  return done - from;
}

Bytes Line::Send(const Bytes& bytes) {
  Bytes sent;
  if (dropped_ || master_ < 0 || bytes.empty()) return sent;
  // The reply waits for the host's bytes to have crossed the line and for the camera's previous
  // reply to be out.
  const auto start = std::max({Clock::now(), host_done_, camera_free_});
  WaitUntil(start);
  if (pacing_.bits_per_second <= 0) {
    const std::size_t n = WriteOut(bytes, 0, bytes.size());
    NoteReplyEnd(n == bytes.size());
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
  }
  const std::vector<Clock::time_point> release = ReleaseTimes(start, bytes.size());
  std::size_t done = 0;
  while (done < bytes.size() && !stop_ && !host_gone_ && !dropped_) {
    WaitUntil(release[done]);
    if (stop_ || host_gone_) break;
    const std::size_t upto = WriteEnd(pacing_.delivery, release, done, Clock::now());
    const std::size_t wanted = upto - done;
    const std::size_t n = WriteOut(bytes, done, upto);
    sent.insert(sent.end(), bytes.begin() + static_cast<std::ptrdiff_t>(done),
                bytes.begin() + static_cast<std::ptrdiff_t>(done + n));
    done += n;
    if (n < wanted) break;
  }
  // Counts line slots, not hand-over times, so a FIFO time-out or adapter delay does not hold back
  // the next reply.
  camera_free_ = start + ByteTime(bytes.size());
  NoteReplyEnd(sent.size() == bytes.size());
  return sent;
}

}  // namespace tovrex::emulator
