#pragma once
// Byte strings as the emulator handles them; deliberately independent of src/.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovrex::emulator {

using Bytes = std::vector<std::uint8_t>;

// "C0 00 02 0B": two upper-case hex digits a byte, separated by blanks.
std::string Hex(const Bytes& bytes);

Bytes BytesOf(std::string_view text);

}  // namespace tovrex::emulator
