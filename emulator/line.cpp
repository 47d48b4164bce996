#include "line.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tovrex::emulator {

namespace {

constexpr int kBitsPerByte = 10;  // start bit, eight data bits, stop bit

int MillisecondsUntil(Line::Clock::time_point when) {
  const auto left = when - Line::Clock::now();
  if (left <= Line::Clock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace

Line::Line(int master, int bits_per_second, std::optional<std::uint64_t> drop_after,
           const volatile int& stop)
    : master_(master), bits_per_second_(bits_per_second), drop_after_(drop_after), stop_(stop) {}

Line::Clock::duration Line::ByteTime(std::uint64_t count) const {
  if (bits_per_second_ <= 0) return Clock::duration::zero();
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::nanoseconds(count * kBitsPerByte * 1'000'000'000ull / bits_per_second_));
}

bool Line::Collect(int timeout_ms, bool want_write) {
  if (master_ < 0) return false;
  pollfd entry{master_, static_cast<short>(POLLIN | (want_write ? POLLOUT : 0)), 0};
  const int ready = poll(&entry, 1, timeout_ms);
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return true;
  if (entry.revents & POLLOUT) writable_ = true;
  if (entry.revents & (POLLIN | POLLHUP | POLLERR)) {
    std::uint8_t buffer[4096];
    for (;;) {
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got > 0) {
        const auto now = Clock::now();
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

Bytes Line::Receive(int timeout_ms) {
  if (received_.empty() && !dropped_) Collect(timeout_ms, false);
  Bytes bytes;
  bytes.swap(received_);
  return bytes;
}

void Line::WaitUntil(Clock::time_point when) {
  while (!stop_ && !host_gone_) {
    const int wait = MillisecondsUntil(when);
    if (wait == 0) return;
    if (!Collect(wait, false)) return;
  }
}

Bytes Line::Send(const Bytes& bytes) {
  Bytes sent;
  if (dropped_ || master_ < 0 || bytes.empty()) return sent;
  const auto start = std::max({Clock::now(), host_done_, camera_free_});
  WaitUntil(start);
  std::size_t done = 0;
  while (done < bytes.size() && !stop_ && !host_gone_) {
    std::size_t allowed = bytes.size();
    if (bits_per_second_ > 0) {
      // Every byte waits for its own moment on the line.
      const auto elapsed = Clock::now() - start;
      const auto per_byte = ByteTime(1);
      allowed =
          std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(elapsed / per_byte) + 1);
      if (allowed <= done) {
        WaitUntil(start + ByteTime(done));
        continue;
      }
    }
    std::size_t chunk = allowed - done;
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
      sent.insert(sent.end(), bytes.begin() + done, bytes.begin() + done + written);
      done += static_cast<std::size_t>(written);
      sent_total_ += static_cast<std::uint64_t>(written);
      if (drop_after_ && sent_total_ >= *drop_after_) {
        dropped_ = true;
        break;
      }
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      host_gone_ = true;
      break;
    }
    // The host is not reading: wait for room, still taking its bytes in.
    writable_ = false;
    while (!writable_ && !stop_ && !host_gone_) Collect(100, true);
  }
  camera_free_ = start + ByteTime(bytes.size());
  return sent;
}

}  // namespace tovrex::emulator
