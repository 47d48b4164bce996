/*
 * Builds and takes apart the framed bytes of the host's side, and exchanges them with the emulator
 * over a raw, non-blocking terminal descriptor. Command passes a payload to Send, which numbers
 * it, frames it with HostFrame and writes it; ReadFrame then collects the raw answer, which
 * ParseReply can decode. The sequence index advances with each Send and returns to zero on Reset.
 * ReadFrame and ReadFor record a vanished far end in gone_, which WaitForHangUp reports.
 */
#include "host_line.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace tovrex::emulator_test {

namespace {

using Clock = std::chrono::steady_clock;

// A reserved byte becomes 7D and the byte with bit 20 flipped: C0 goes out as 7D E0, C1 as 7D E1
// and 7D as 7D 5D.
void AppendEscaped(Bytes& to, std::uint8_t byte) {
  if (byte == 0xC0 || byte == 0xC1 || byte == 0x7D) {
    to.push_back(0x7D);
    to.push_back(byte ^ 0x20);
  } else {
    to.push_back(byte);
  }
}

int MillisecondsLeft(Clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
  // Clamped at zero because poll takes a negative timeout as waiting without limit.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

Bytes HostFrame(std::uint8_t sequence, const Bytes& payload) {
  unsigned sum = sequence;
  for (auto byte : payload) sum += byte;
  Bytes frame = {0xC0, sequence};
  // The payload goes in unescaped, so a C0, C1 or 7D in it reaches the wire as it is.
  frame.insert(frame.end(), payload.begin(), payload.end());
  // The outer modulo turns 256 into 0 when the sum is a multiple of 256. Sequence 00 with payload
  // 03 02 sums to 5 and gives FB; a sum of 40 hex gives C0, which is then escaped.
  AppendEscaped(frame, static_cast<std::uint8_t>((256 - sum % 256) % 256));
  frame.push_back(0xC1);
  return frame;
}

Reply ParseReply(const Bytes& wire) {
  Reply reply;
  for (std::size_t i = 0; i < wire.size(); ++i) {
    // Start and sequence bytes are taken literally, so unescaping begins at index 2. A 7D with
    // nothing after it is kept as it stands.
    if (i >= 2 && wire[i] == 0x7D && i + 1 < wire.size()) {
      reply.frame.push_back(wire[++i] ^ 0x20);
    } else {
      reply.frame.push_back(wire[i]);
    }
  }
  const Bytes& f = reply.frame;
  if (f.size() < 4 || f.front() != 0xC0 || f.back() != 0xC1) return reply;
  unsigned sum = 0;
  // Sums from the sequence through the checksum, leaving out C0 and C1; 00 03 02 FB gives 100 hex,
  // hence 0 modulo 256.
  for (std::size_t i = 1; i + 1 < f.size(); ++i) sum += f[i];
  reply.well_formed = sum % 256 == 0;
  reply.sequence = f[1];
  // Filled in even when the checksum is wrong, so callers have to look at well_formed first.
  reply.payload.assign(f.begin() + 2, f.end() - 2);
  return reply;
}

std::string PicturePath(int number) {
  char path[40];
  std::snprintf(path, sizeof path, "/PIC_CAM/PIC00000/PSN00%03d.PMP", number);
  return path;
}

Bytes Payload(std::initializer_list<std::uint8_t> head, const std::string& text,
              std::initializer_list<std::uint8_t> tail) {
  Bytes bytes(head);
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

HostLine::HostLine(const std::string& device) {
  fd_ = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) throw std::runtime_error("cannot open " + device);
  termios mode{};
  tcgetattr(fd_, &mode);
  // Without raw mode the terminal driver could echo bytes, translate line ends or hold input back
  // until a line is complete.
  cfmakeraw(&mode);
  tcsetattr(fd_, TCSANOW, &mode);
}

void HostLine::SetSpeed(unsigned speed) {
  termios mode{};
  tcgetattr(fd_, &mode);
  cfsetispeed(&mode, static_cast<speed_t>(speed));
  cfsetospeed(&mode, static_cast<speed_t>(speed));
  tcsetattr(fd_, TCSANOW, &mode);
}

// Time-out, error and end of file all come back as empty, and gone_ is left untouched.
Bytes HostLine::ReadSome(std::chrono::milliseconds timeout) {
  pollfd entry{fd_, POLLIN, 0};
  if (poll(&entry, 1, static_cast<int>(timeout.count())) <= 0) return {};
  std::uint8_t buffer[4096];
  const ssize_t got = read(fd_, buffer, sizeof buffer);
  if (got <= 0) return {};
  return Bytes(buffer, buffer + got);
}

HostLine::~HostLine() {
  if (fd_ >= 0) close(fd_);
}

void HostLine::Write(const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(fd_, bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
      // The descriptor is non-blocking, so a full buffer shows as EAGAIN; wait for room, then go
      // on from the bytes already taken.
      pollfd entry{fd_, POLLOUT, 0};
      poll(&entry, 1, 100);
    } else {
      throw std::runtime_error("write to the emulator failed");
    }
  }
}

Bytes HostLine::ReadFrame(std::chrono::milliseconds timeout, std::chrono::milliseconds settle) {
  Bytes bytes;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Judged afresh after every read: a trailing C1 shortens the wait to settle, and more bytes
    // arriving within it reopen the frame.
    const bool complete = !bytes.empty() && bytes.back() == 0xC1;
    const int wait = complete ? static_cast<int>(settle.count()) : MillisecondsLeft(deadline);
    pollfd entry{fd_, POLLIN, 0};
    const int ready = poll(&entry, 1, wait);
    if (ready > 0) {
      std::uint8_t buffer[4096];
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
        continue;
      }
      // End of file, or an error other than EAGAIN and EINTR, counts as the far end gone; whatever
      // arrived before is still returned.
      if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        gone_ = true;
        return bytes;
      }
    }
    if (complete || Clock::now() >= deadline) return bytes;
  }
}

Bytes HostLine::ReadFor(std::chrono::milliseconds period) {
  Bytes bytes;
  const auto until = Clock::now() + period;
  while (Clock::now() < until) {
    pollfd entry{fd_, POLLIN, 0};
    if (poll(&entry, 1, MillisecondsLeft(until)) <= 0) continue;
    std::uint8_t buffer[4096];
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got > 0) {
      bytes.insert(bytes.end(), buffer, buffer + got);
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
      gone_ = true;
      break;
    }
  }
  return bytes;
}

bool HostLine::WaitForHangUp(std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  while (!gone_ && Clock::now() < until) ReadFor(std::chrono::milliseconds(20));
  return gone_;
}

Bytes HostLine::Reset() {
  // Written directly instead of through Send, so it uses up no sequence index and leaves
  // last_sequence_ alone.
  Write({0xC0, 0x85, 0x7B, 0xC1});
  index_ = 0;
  return ReadFrame(1s);
}

Bytes HostLine::Command(const Bytes& payload, std::chrono::milliseconds timeout,
                        std::chrono::milliseconds settle) {
  Send(payload);
  return ReadFrame(timeout, settle);
}

Bytes HostLine::Send(const Bytes& payload) {
  // Indexes 0 to 7 give 00, 22, 44, 66, 88, AA, CC, EE and then 00 again; none of these is a
  // reserved byte.
  last_sequence_ = static_cast<std::uint8_t>(index_ * 0x22);
  index_ = (index_ + 1) % 8;
  const Bytes frame = HostFrame(last_sequence_, payload);
  Write(frame);
  return frame;
}

HostLine::FileRead HostLine::ReadFile(const std::string& path, bool zero_after_path,
                                      std::uint32_t block) {
  FileRead result;
  Command({0x03, 0x02});
  Bytes open = Payload({0x02, 0x0A, 0x00, 0x00}, path);
  if (zero_after_path) open.push_back(0x00);
  Command(open);
  // The block size goes out high byte first: 1024 becomes 00 00 04 00.
  const Bytes read = {0x02,
                      0x0C,
                      0x00,
                      0x00,
                      static_cast<std::uint8_t>(block >> 24),
                      static_cast<std::uint8_t>(block >> 16),
                      static_cast<std::uint8_t>(block >> 8),
                      static_cast<std::uint8_t>(block)};
  // The bound ends the loop should the last-block mark never come.
  for (int guard = 0; guard < 1'000'000; ++guard) {
    // A reserved byte only ever ends a reply, so no settling time is needed.
    const Reply reply = ParseReply(Command(read, 3s, 0ms));
    // A short or malformed reply ends the reading but keeps the data gathered so far, and the
    // close below is still sent.
    if (!reply.well_formed || reply.payload.size() < 7) break;
    result.headers.emplace_back(reply.payload.begin(), reply.payload.begin() + 7);
    result.data.insert(result.data.end(), reply.payload.begin() + 7, reply.payload.end());
    // Tested after the data was appended, so the last block's bytes are part of the result.
    if (reply.payload[3] == 0 && reply.payload[4] == 0 && reply.payload[5] == 0 &&
        reply.payload[6] == 0)
      break;
  }
  Command({0x02, 0x0B, 0x00, 0x00});
  return result;
}

}  // namespace tovrex::emulator_test
