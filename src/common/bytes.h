#pragma once
// Byte strings: frames, commands, replies, blocks and picture records.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovrex {

using Bytes = std::vector<std::uint8_t>;

// The bytes of an ASCII (or any 8-bit) text, unchanged.
Bytes BytesOf(std::string_view text);

// "C0 00 02 0B": two upper-case hex digits a byte, separated by blanks.
std::string HexText(const Bytes& bytes);

// Appends `more` to `to` and returns `to`.
Bytes& Append(Bytes& to, const Bytes& more);

}  // namespace tovrex
