#pragma once
// Camera frames: C0, sequence byte, payload, checksum (escaped when it is a
// reserved value), C1. Pure functions over bytes; nothing here touches a port.

#include <array>
#include <cstdint>

#include "common/bytes.h"

namespace tovrex {

inline constexpr std::uint8_t kFrameStart = 0xC0;
inline constexpr std::uint8_t kFrameEnd = 0xC1;
inline constexpr std::uint8_t kFrameEscape = 0x7D;

// The eight sequence bytes a host frame carries, index x 0x22.
using SequenceTable = std::array<std::uint8_t, 8>;
SequenceTable MakeSequencePrefix();

// Checksum of a frame body (sequence byte and payload): the value that brings
// the byte sum to 0 mod 256. `wire` receives its form on the line: one byte, or
// the two-byte escape of C0, C1 and 7D.
int FrameChecksum(const Bytes& body, Bytes* wire);

// C0, prefix, command, the wire form of the checksum of prefix and command, C1.
Bytes BuildCommandFrame(std::uint8_t prefix, const Bytes& command);

// The reset frame C0 85 7B C1.
Bytes ResetFrame();

// Undoes the escapes of a received frame in place (start to end byte).
void UnstuffFrame(Bytes& frame);

}  // namespace tovrex
