/*
 * Checks frames coming from the host, builds the camera's replies, and cuts a byte stream into
 * candidate frames. FrameSplitter looks only at start and end bytes and length; a piece without a
 * problem still has to pass CheckHostFrame, which undoes the escapes and tests checksum and
 * sequence. The splitter keeps an unfinished frame between calls, so a frame may arrive in several
 * parts.
 */
#include "framing.h"

#include <cstdio>

namespace tovrex::emulator {

namespace {

std::string HexByte(std::uint8_t byte) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

bool IsHostSequence(std::uint8_t byte) { return byte % 0x22 == 0 && byte <= 0xEE; }

}  // namespace

std::uint8_t ChecksumOf(const Bytes& body) {
  unsigned sum = 0;
  for (std::uint8_t byte : body) sum += byte;
  // For the body 85 the sum is 133, giving 123 or 7B. The outer modulo turns 256 into 0 when the
  // sum is already a multiple of 256.
  return static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

void AppendEscaped(Bytes& to, std::uint8_t byte) {
  if (byte == kStart || byte == kEnd || byte == kEscape) {
    to.push_back(kEscape);
    to.push_back(byte ^ 0x20);
  } else {
    to.push_back(byte);
  }
}

Bytes BuildReply(std::uint8_t sequence, const Bytes& payload, std::uint8_t checksum_offset) {
  Bytes body;
  body.reserve(payload.size() + 1);
  body.push_back(sequence);
  body.insert(body.end(), payload.begin(), payload.end());
  const auto checksum = static_cast<std::uint8_t>(ChecksumOf(body) + checksum_offset);

  Bytes wire;
  wire.reserve(payload.size() + payload.size() / 16 + 8);
  wire.push_back(kStart);
  // The host never unescapes the sequence byte, so it goes out as it is; the
  // emulator only ever uses sequence values that need no escape.
  wire.push_back(sequence);
  for (std::uint8_t byte : payload) AppendEscaped(wire, byte);
  AppendEscaped(wire, checksum);
  wire.push_back(kEnd);
  return wire;
}

CheckedFrame CheckHostFrame(const Bytes& wire) {
  CheckedFrame result;
  if (wire.size() < 4 || wire.front() != kStart || wire.back() != kEnd) {
    result.problem = "frame too short";
    return result;
  }
  Bytes body;
  body.reserve(wire.size());
  for (std::size_t i = 1; i + 1 < wire.size(); ++i) {
    const std::uint8_t byte = wire[i];
    if (byte == kStart || byte == kEnd) {
      result.problem = "unescaped reserved byte " + HexByte(byte);
      return result;
    }
    if (byte != kEscape) {
      body.push_back(byte);
      continue;
    }
    // The byte after an escape must come before the end byte; if there is none, the 0 fails the
    // next test.
    const std::uint8_t next = i + 2 < wire.size() ? wire[i + 1] : 0;
    // Just the escaped forms of C0, C1 and 7D are accepted, so no other byte may be sent escaped.
    if (next != 0xE0 && next != 0xE1 && next != 0x5D) {
      result.problem = "bad escape";
      return result;
    }
    body.push_back(next ^ 0x20);
    ++i;
  }
  if (body.size() < 2) {
    result.problem = "frame too short";
    return result;
  }
  const std::uint8_t received = body.back();
  body.pop_back();
  const std::uint8_t expected = ChecksumOf(body);
  if (received != expected) {
    result.problem = "bad checksum " + HexByte(received) + ", expected " + HexByte(expected);
    return result;
  }
  HostFrame frame;
  // Must precede the sequence test, which 85 would fail, not being a multiple of 0x22.
  if (body.size() == 1 && body[0] == 0x85) {
    frame.reset = true;
    frame.payload = body;
    result.frame = std::move(frame);
    return result;
  }
  if (!IsHostSequence(body[0])) {
    result.problem = "bad sequence byte " + HexByte(body[0]);
    return result;
  }
  if (body.size() < 2) {
    result.problem = "no command";
    return result;
  }
  frame.sequence = body[0];
  frame.payload.assign(body.begin() + 1, body.end());
  result.frame = std::move(frame);
  return result;
}

std::vector<FrameSplitter::Piece> FrameSplitter::Feed(const Bytes& bytes) {
  std::vector<Piece> pieces;
  for (std::uint8_t byte : bytes) {
    // A start byte cannot occur unescaped inside a frame, so it begins a new one even when the
    // last is unfinished; this is how the splitter finds its place again.
    if (byte == kStart) {
      if (!current_.empty()) {
        pieces.push_back({std::move(current_), in_frame_ ? "no end byte before the next start byte"
                                                         : "bytes outside a frame"});
        current_.clear();
      }
      in_frame_ = true;
      current_.push_back(byte);
      continue;
    }
    current_.push_back(byte);
    if (!in_frame_) {
      if (current_.size() >= kMaxFrame) {
        pieces.push_back({std::move(current_), "bytes outside a frame"});
        current_.clear();
      }
      continue;
    }
    // Tested before the length, so a frame of exactly kMaxFrame bytes with its end byte is still
    // complete.
    if (byte == kEnd) {
      pieces.push_back({std::move(current_), {}});
      current_.clear();
      in_frame_ = false;
    } else if (current_.size() >= kMaxFrame) {
      pieces.push_back({std::move(current_), "frame too long"});
      current_.clear();
      // What remains of an overlong frame is then treated as stray bytes until the next start
      // byte.
      in_frame_ = false;
    }
  }
  return pieces;
}

std::vector<FrameSplitter::Piece> FrameSplitter::Flush() {
  std::vector<Piece> pieces;
  if (!current_.empty()) {
    pieces.push_back({std::move(current_), in_frame_ ? "no end byte" : "bytes outside a frame"});
    current_.clear();
  }
  in_frame_ = false;
  return pieces;
}

}  // namespace tovrex::emulator
