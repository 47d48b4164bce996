#include "link/frame.h"

#include <string>
#include <utility>

#include "common/debug_output.h"

namespace tovrex {

SequenceTable MakeSequencePrefix() {
  SequenceTable table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i * 0x22);
  return table;
}

int FrameChecksum(const Bytes& body, Bytes* wire) {
  unsigned long long sum = 0;
  for (std::uint8_t b : body) sum += b;
  const int s = static_cast<int>(sum % 256);
  const int c = s > 0 ? 256 - s : 0;
  if (wire != nullptr) {
    const auto value = static_cast<std::uint8_t>(c);
    if (value == kFrameStart || value == kFrameEnd || value == kFrameEscape) {
      *wire = {kFrameEscape, static_cast<std::uint8_t>(value ^ 0x20)};
    } else {
      *wire = {value};
    }
  }
  return c;
}

Bytes BuildCommandFrame(std::uint8_t prefix, const Bytes& command) {
  Bytes body;
  body.reserve(command.size() + 1);
  body.push_back(prefix);
  Append(body, command);
  Bytes wire;
  FrameChecksum(body, &wire);

  Bytes frame;
  frame.reserve(body.size() + wire.size() + 2);
  frame.push_back(kFrameStart);
  Append(frame, body);
  Append(frame, wire);
  frame.push_back(kFrameEnd);
  return frame;
}

Bytes ResetFrame() { return {kFrameStart, 0x85, 0x7B, kFrameEnd}; }

void UnstuffFrame(Bytes& frame) {
  // One pass that copies the frame as it is rewritten; `out` is always the
  // already scanned part of the frame in its rewritten form.
  Bytes out;
  out.reserve(frame.size());
  const std::size_t size = frame.size();
  std::size_t i = 0;
  // The start and sequence bytes are never examined.
  for (; i < size && i < 2; ++i) out.push_back(frame[i]);
  while (i < size) {
    const std::uint8_t b = frame[i];
    if (b != kFrameEscape) {
      out.push_back(b);
      ++i;
      continue;
    }
    const std::uint8_t next = i + 1 < size ? frame[i + 1] : 0;
    if (i + 1 < size && (next == 0xE0 || next == 0xE1 || next == 0x5D)) {
      out.push_back(static_cast<std::uint8_t>(next ^ 0x20));
      i += 2;
    } else if (size - i == 3) {
      // A stray escape just before the checksum: the escape and the two bytes
      // in front of it go, checksum and end byte stay.
      out.resize(out.size() - 2);
      out.push_back(frame[i + 1]);
      out.push_back(frame[i + 2]);
      break;
    } else {
      out.push_back(b);
      ++i;
    }
  }
  frame = std::move(out);
}

}  // namespace tovrex
