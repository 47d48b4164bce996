#pragma once
// Picture files as the program and the camera write them, for the gallery's
// tests: a camera file (the 124-byte record, then a JPEG stream) and a JPEG
// file of the program (its header with the information text, perhaps an
// Exif segment, then the stream).

#include <array>
#include <cstdint>
#include <string>

#include "common/bytes.h"

namespace tovrex::testing {

struct RecordFields {
  std::array<std::uint8_t, 6> shot{97, 5, 23, 14, 7, 41};
  std::uint8_t quality = 0x33;  // FIN
  std::uint8_t rotation = 0;
  std::uint8_t shutter = 0x4F;  // 1/60
  std::uint8_t flash = 0;
  std::string text = "SONY DSC-F1 No.001 ";  // 19 characters
};

Bytes CameraFile(const RecordFields& fields, const Bytes& jpeg);

// The information text the record of `fields` gives for `cell`.
std::string InfoTextOf(const RecordFields& fields, int cell);

// The JPEG file the program writes of the camera file of `fields` copied as
// cell `cell`; with `exif`, the Exif segment too.
Bytes ProgramJpeg(const RecordFields& fields, const Bytes& jpeg, int cell, bool exif = false);

}  // namespace tovrex::testing
