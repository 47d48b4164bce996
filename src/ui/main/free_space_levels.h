#pragma once
// The free-space display of the output-folder window: how many pictures of
// each camera quality fit, and the colour level of the free bytes.

#include <array>
#include <cstdint>

namespace tovrex {

// Rows ECN, STD, FIN.
inline constexpr std::array<std::int32_t, 3> kBytesPerPicture = {32768, 65536, 131072};

enum class FreeSpaceLevel {
  Red,     // less than one FIN picture (131072 bytes)
  Yellow,  // less than 108 ECN pictures (3538944 bytes)
  Normal,
};

FreeSpaceLevel LevelOfFreeSpace(std::int64_t freeBytes);

// The whole part of free / bytesPerPicture, the next lower whole number for a
// negative quotient.
std::int64_t PicturesThatFit(std::int64_t freeBytes, std::int64_t bytesPerPicture);

}  // namespace tovrex
