#include "camera/picture_record.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "common/debug_output.h"

namespace tovrex {
namespace {

constexpr std::array<std::uint8_t, 5> kRecordSignature{0x10, 0x12, 0x00, 0x09, 0x10};

constexpr std::size_t kJpegLengthAt = 13;
constexpr std::size_t kRotationAt = 27;
constexpr std::size_t kQualityAt = 29;
constexpr std::size_t kRecordTextAt = 52;
constexpr std::size_t kRecordTextLength = 19;
constexpr std::size_t kShotStampAt = 76;
constexpr std::size_t kEditStampAt = 84;
constexpr std::size_t kShutterSpeedAt = 103;
constexpr std::size_t kFlashAt = 118;

void AppendTwoDigits(std::string& to, unsigned value) {
  to.push_back(static_cast<char>('0' + (value / 10) % 10));
  to.push_back(static_cast<char>('0' + value % 10));
}

std::string CellDigits(int cell) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03d", ((cell % 1000) + 1000) % 1000);
  return digits;
}

}  // namespace

std::string RotationText(std::uint8_t code) {
  switch (code) {
    case 0:
      return "NORMAL  ";
    case 1:
      return "Left90  ";
    case 2:
      return "BottomUp";
    case 3:
      return "Right90 ";
    default:
      return "--------";
  }
}

std::string QualityText(std::uint8_t code) {
  switch (code) {
    case 0x08:
      return "ECN";
    case 0x17:
      return "STD";
    case 0x33:
      return "FIN";
    default:
      return "---";
  }
}

std::string ShutterSpeedText(std::uint8_t code) {
  switch (code) {
    case 0x23:
      return "1/7.5 ";
    case 0x87:
      return "1/15  ";
    case 0xEB:
      return "1/30  ";
    case 0x4F:
      return "1/60  ";
    case 0x98:
      return "1/100 ";
    case 0x1D:
      return "1/250 ";
    case 0x81:
      return "1/500 ";
    case 0xE5:
      return "1/1000";
    default:
      return "-AUTO-";
  }
}

std::string FlashText(std::uint8_t code) { return code == 1 ? "Flash-ON " : "Flash-OFF"; }

std::string StampText(std::span<const std::uint8_t, 6> stamp) {
  std::string text;
  text.reserve(18);
  static constexpr char kAfter[] = {'/', '/', '(', ':', ':', ')'};
  for (std::size_t i = 0; i < 6; ++i) {
    AppendTwoDigits(text, stamp[i]);
    text.push_back(kAfter[i]);
  }
  return text;
}

ResultCode DecodePictureRecord(const Bytes& blockData, int cell, PictureTable& pictures) {
  const bool signatureMatches =
      blockData.size() >= kRecordSignature.size() &&
      std::equal(kRecordSignature.begin(), kRecordSignature.end(), blockData.begin());
  if (!signatureMatches) {
    DebugText("Unknown header: ");
    DebugLine(HexText(
        Bytes(blockData.begin(), blockData.begin() + std::min<std::size_t>(5, blockData.size()))));
    return ResultHeader;
  }
  // A record cut short cannot give every field; it counts as a wrong record
  // rather than being read past its end.
  if (blockData.size() < kDecodedRecordLength) return ResultHeader;
  if (cell < 1 || cell > kCellCount) return ResultHeader;  // no such cell to fill

  const auto at = [&](std::size_t offset) { return blockData[offset]; };
  const std::int32_t jpegLength = (static_cast<std::int32_t>(at(kJpegLengthAt)) << 16) |
                                  (static_cast<std::int32_t>(at(kJpegLengthAt + 1)) << 8) |
                                  static_cast<std::int32_t>(at(kJpegLengthAt + 2));
  const std::span<const std::uint8_t> bytes(blockData);

  std::string text;
  text.reserve(kPictureInfoLength);
  text += StampText(bytes.subspan(kShotStampAt).first<6>());
  text += ' ';
  text += QualityText(at(kQualityAt));
  text += ' ';
  text.append(blockData.begin() + kRecordTextAt,
              blockData.begin() + kRecordTextAt + kRecordTextLength);
  text += "EDIT:";
  text += StampText(bytes.subspan(kEditStampAt).first<6>());
  text += RotationText(at(kRotationAt));
  text += ' ';
  text += ShutterSpeedText(at(kShutterSpeedAt));
  text += ' ';
  text += FlashText(at(kFlashAt));
  text += ' ';
  text += CellDigits(cell);

  pictures.PictureInfoText[cell] = std::move(text);
  pictures.PictureFileSize[cell] = jpegLength + static_cast<std::int32_t>(kPictureRecordLength);
  pictures.PictureRecord[cell].assign(
      blockData.begin(),
      blockData.begin() + std::min<std::size_t>(blockData.size(), kPictureRecordLength));
  return ResultOk;
}

}  // namespace tovrex
