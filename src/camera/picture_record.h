#pragma once
// The picture record at the head of every camera file: signature, length of
// the JPEG stream, shot and edit stamps and the codes of the camera's
// settings, turned into the 94-character information text of the picture.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/bytes.h"
#include "common/picture_table.h"
#include "common/result_codes.h"

namespace tovrex {

// The record proper; the JPEG stream follows it in the camera file.
inline constexpr std::size_t kPictureRecordLength = 124;
// The decoder reads record bytes up to offset 118.
inline constexpr std::size_t kDecodedRecordLength = 119;
inline constexpr std::size_t kPictureInfoLength = 94;

// Texts of the codes; a code outside a table gives that table's dashes.
std::string RotationText(std::uint8_t code);      // 8 characters
std::string QualityText(std::uint8_t code);       // 3 characters
std::string ShutterSpeedText(std::uint8_t code);  // 6 characters
std::string FlashText(std::uint8_t code);         // 9 characters

// "yy/mm/dd(hh:mm:ss)" of a six-byte stamp, each byte as its last two decimal
// digits.
std::string StampText(std::span<const std::uint8_t, 6> stamp);

// Decodes the first bytes of a camera file (`blockData`) into
// PictureInfoText, PictureFileSize and PictureRecord of `cell`. Result 0, or 8 when the
// signature does not match or the block is too short to hold every field; the
// table is then left as it was.
ResultCode DecodePictureRecord(const Bytes& blockData, int cell, PictureTable& pictures);

}  // namespace tovrex
