#pragma once
// The camera's side of the framing: checking the host's frames and building
// replies. Written apart from the program's own framing on purpose.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bytes.h"

namespace tovrex::emulator {

inline constexpr std::uint8_t kStart = 0xC0;
inline constexpr std::uint8_t kEnd = 0xC1;
inline constexpr std::uint8_t kEscape = 0x7D;

// Value that makes the byte sum of `body` plus it 0 modulo 256.
std::uint8_t ChecksumOf(const Bytes& body);

// Appends `byte`, escaped when it is one of C0, C1, 7D.
void AppendEscaped(Bytes& to, std::uint8_t byte);

// C0, sequence byte, payload, checksum, C1; every reserved byte after the
// sequence byte escaped. `checksum_offset` is added to the right checksum (a
// non-zero value makes a deliberately wrong one).
Bytes BuildReply(std::uint8_t sequence, const Bytes& payload, std::uint8_t checksum_offset = 0);

// A host frame as the camera sees it after checking.
struct HostFrame {
  bool reset = false;         // C0 85 7B C1
  std::uint8_t sequence = 0;  // not meaningful for the reset frame
  Bytes payload;              // the command bytes
};

// Checks one complete wire frame (C0 .. C1). Returns the frame, or the reason
// why it is malformed.
struct CheckedFrame {
  std::optional<HostFrame> frame;
  std::string problem;
};
CheckedFrame CheckHostFrame(const Bytes& wire);

// Cuts the host's byte stream into frames from start byte to end byte.
class FrameSplitter {
 public:
  struct Piece {
    Bytes bytes;
    std::string problem;  // empty: a complete frame to check
  };

  // Frames longer than this without an end byte are dropped as malformed.
  static constexpr std::size_t kMaxFrame = 4096;

  std::vector<Piece> Feed(const Bytes& bytes);
  // The line went quiet: an unfinished frame or stray bytes are reported.
  std::vector<Piece> Flush();
  bool Pending() const { return !current_.empty(); }

 private:
  Bytes current_;
  bool in_frame_ = false;
};

}  // namespace tovrex::emulator
