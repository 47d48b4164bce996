#pragma once
// Generated camera files: the 124-byte picture record followed by a JPEG stream.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "bytes.h"

namespace tovrex::emulator {

inline constexpr std::size_t kRecordSize = 124;
inline constexpr std::size_t kMaxJpegLength = 0xFFFFFF;  // three bytes in the record

// What the record of a generated picture says; varies with the picture number
// so that listings show different values.
struct PictureTraits {
  std::uint8_t rotation = 0;
  std::uint8_t quality = 0;
  std::uint8_t shutter = 0;
  std::uint8_t flash = 0;
  std::array<std::uint8_t, 6> shot{};  // year in century, month, day, hour, minute, second
  std::array<std::uint8_t, 6> edit{};
  std::string text;  // 19 characters
};

PictureTraits TraitsFor(int number);

Bytes BuildPictureRecord(const PictureTraits& traits, std::uint32_t jpeg_length);

// The camera file of picture `number`, exactly `file_size` bytes long; nothing
// when no such file can be made that small (or large).
std::optional<Bytes> GenerateCameraFile(int number, std::size_t file_size);

// The smallest file size GenerateCameraFile accepts.
std::size_t SmallestCameraFile();

}  // namespace tovrex::emulator
