/*
 * Builds the payload bytes of the camera commands, works out how long the camera's answers should
 * be, and reads the answer to a file query. A command goes from its builder to Exchange, which
 * derives the expected reply length from the command's own bytes and hands both to the link. The
 * block loops call the link themselves with ExpectedBlockReplyLength, because they know how much
 * of the file is left. Nothing here keeps state between calls.
 */
#include "camera/commands.h"

#include <algorithm>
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

// The shifts fix the byte order whatever the host's is: 0x400 goes out as 00 00 04 00.
// ExpectedReplyLength reads the same four bytes back.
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

namespace {
// Start and sequence byte in front, checksum and end byte behind.
constexpr std::size_t kFraming = 4;
}  // namespace

std::size_t ExpectedBlockReplyLength(std::size_t requested, std::int64_t bytesLeft) {
  // A negative count becomes 0 here; cast directly, it would wrap to a huge size. With 300 bytes
  // left, a 1024-byte request expects 4 + 7 + 300 = 311 bytes.
  const std::size_t left = bytesLeft > 0 ? static_cast<std::size_t>(bytesLeft) : 0;
  return kFraming + kBlockHeaderLength +
         std::min({requested, static_cast<std::size_t>(kBlockLength), left});
}

std::size_t ExpectedReplyLength(const Bytes& command) {
  constexpr std::size_t kCommandAndResult = 3;
  if (command.size() == 8 && command[0] == 0x02 && command[1] == 0x0C) {
    const std::size_t requested = static_cast<std::size_t>(command[4]) << 24 |
                                  static_cast<std::size_t>(command[5]) << 16 |
                                  static_cast<std::size_t>(command[6]) << 8 | command[7];
    // A block longer than the program reads is no normal reply.
    return kFraming + kBlockHeaderLength + std::min<std::size_t>(requested, kBlockLength);
  }
  if (command.size() >= 2 && command[0] == 0x02 && command[1] == 0x0F) return kFileFoundReplyLength;
  return kFraming + kCommandAndResult;
}

std::string PicturePath(int pictureNumber) {
  char digits[8];
  // The remainder keeps the name at three digits: 7 gives PSN00007.PMP and 1234 gives
  // PSN00234.PMP.
  std::snprintf(digits, sizeof digits, "%03d", pictureNumber % 1000);
  return std::string("/PIC_CAM/PIC00000/PSN00") + digits + ".PMP";
}

QueryAnswer QueryFileAnswer(const Bytes& reply) {
  // Length alone decides this case; the bytes are looked at only in shorter replies.
  if (reply.size() >= kFileFoundReplyLength) return QueryAnswer::Found;
  // Start, sequence byte, then the command's two bytes and the answer.
  const bool noSuchFile =
      reply.size() >= 5 && reply[2] == 0x02 && reply[3] == 0x0F && reply[4] == 0xFE;
  return noSuchFile ? QueryAnswer::NoSuchFile : QueryAnswer::Short;
}

ResultCode Exchange(CameraLink& link, const Bytes& command, std::chrono::seconds timeout) {
  return link.SendCommand(command, timeout, ExpectedReplyLength(command));
}

}  // namespace tovrex
