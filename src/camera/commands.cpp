#include "camera/commands.h"

#include <cstdio>

namespace tovrex {

Bytes cmdIdentify() {
  Bytes b{0x01, 0x01};
  return Append(b, BytesOf("SONY     MKY-1001         1.00"));
}

Bytes cmdDisconnect() { return {0x01, 0x02}; }

Bytes cmdSelectPath() {
  Bytes b{0x02, 0x02};
  Append(b, BytesOf("/PIC_MD"));
  b.push_back(0x00);
  return b;
}

Bytes cmdOpenFile(const std::string& path, bool terminate) {
  Bytes b{0x02, 0x0A, 0x00, 0x00};
  Append(b, BytesOf(path));
  if (terminate) b.push_back(0x00);
  return b;
}

Bytes cmdCloseFile() { return {0x02, 0x0B, 0x00, 0x00}; }

Bytes cmdReadBlock(int length) {
  const auto n = static_cast<unsigned>(length);
  return {0x02,
          0x0C,
          0x00,
          0x00,
          static_cast<std::uint8_t>(n >> 24),
          static_cast<std::uint8_t>(n >> 16),
          static_cast<std::uint8_t>(n >> 8),
          static_cast<std::uint8_t>(n)};
}

Bytes cmdQueryFile(const std::string& path) {
  Bytes b{0x02, 0x0F};
  Append(b, BytesOf(path));
  b.push_back(0x00);
  return b;
}

Bytes cmdGetStatus() { return {0x03, 0x02}; }

std::string PicturePath(int pictureNumber) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03d", pictureNumber % 1000);
  return std::string("/PIC_CAM/PIC00000/PSN00") + digits + ".PMP";
}

}  // namespace tovrex
