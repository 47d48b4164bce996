#pragma once
// The JFIF header that replaces the picture record and the start-of-image
// marker of a camera file in JPEG output: 126 bytes in place of 126 bytes, so
// a JPEG file is as long as the camera file.

#include <cstddef>
#include <string>

#include "common/bytes.h"

namespace tovrex {

inline constexpr std::size_t kJpegHeaderLength = 126;

// SOI, APP0 "JFIF" 1.02 without units or thumbnail, and a comment segment
// "SHOT:" + the information text + 1A 20 00. The text always fills exactly 94
// bytes (blanks after a shorter one, a longer one cut), so the comment length
// 104 holds even for a picture whose record was never decoded.
Bytes JpegHeader(const std::string& infoText);

// Replaces the first 126 bytes of `blockData` by the header. A block shorter
// than that is left unchanged; returns whether it was converted.
bool InsertJpegHeader(Bytes& blockData, const std::string& infoText);

}  // namespace tovrex
