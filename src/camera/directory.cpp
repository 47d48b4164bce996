#include "camera/directory.h"

#include <algorithm>
#include <string>

#include "camera/commands.h"
#include "common/debug_output.h"

namespace tovrex {
namespace {

// Only the header and the records that can be listed matter; a long directory
// cannot make the buffer grow past them.
constexpr std::size_t kDirectoryUsefulLength =
    kDirectoryHeaderLength + kDirectoryRecordLength * kMaxListedPictures;
// What a directory can hold: a record names its picture by a one-byte number,
// so there are never more than 256 records. A camera that goes on sending past
// that without marking the last block would never end the read.
constexpr std::size_t kLargestDirectory = kDirectoryHeaderLength + kDirectoryRecordLength * 256;

}  // namespace

std::span<const std::uint8_t> BlockDataOf(const Bytes& reply) {
  // Payload: the frame without start and sequence byte in front and without
  // checksum and end byte behind.
  if (reply.size() < 4) return {};
  const std::size_t payloadLength = reply.size() - 4;
  if (payloadLength <= kBlockHeaderLength) return {};
  return std::span<const std::uint8_t>(reply).subspan(2 + kBlockHeaderLength,
                                                      payloadLength - kBlockHeaderLength);
}

std::int64_t BytesLeftAfter(const Bytes& reply) {
  if (reply.size() < 9) return kBlockLength;
  const std::int64_t left = std::int64_t{reply[5]} << 24 | std::int64_t{reply[6]} << 16 |
                            std::int64_t{reply[7]} << 8 | reply[8];
  return left > 0 ? left : kBlockLength;
}

bool IsLastBlock(const Bytes& reply) {
  if (reply.size() < 9) return false;
  return reply[5] == 0 && reply[6] == 0 && reply[7] == 0 && reply[8] == 0;
}

std::vector<int> CutPictureDirectory(std::span<const std::uint8_t> directory, EventPump& pump) {
  std::vector<int> numbers;
  if (directory.size() < kDirectoryHeaderLength) return numbers;
  std::span<const std::uint8_t> rest = directory.subspan(kDirectoryHeaderLength);
  while (rest.size() >= kDirectoryRecordLength &&
         numbers.size() < static_cast<std::size_t>(kMaxListedPictures)) {
    numbers.push_back(rest[3]);
    rest = rest.subspan(kDirectoryRecordLength);
    pump.ProcessEvents();
  }
  return numbers;
}

ResultCode ReadPictureDirectory(CameraLink& link, std::chrono::seconds dataTimeout,
                                std::vector<int>& numbers, int emptyReplyLimit, bool* stalled) {
  if (stalled != nullptr) *stalled = false;
  ResultCode r = Exchange(link, cmdGetStatus(), dataTimeout);
  if (r != ResultOk) return r;
  r = Exchange(link, cmdOpenFile(kDirectoryPath, false), dataTimeout);
  if (r != ResultOk) return r;

  const Bytes read = cmdReadBlock(kBlockLength);
  Bytes directory;
  std::size_t received = 0;
  std::size_t expected = ExpectedReplyLength(read);
  EmptyReplyBound bound(emptyReplyLimit);
  for (;;) {
    r = link.SendCommand(read, dataTimeout, expected);
    if (r != ResultOk) return r;  // the next session start closes the file
    const auto data = BlockDataOf(link.ReplyFrame());
    received += data.size();
    const std::size_t room = kDirectoryUsefulLength - directory.size();
    directory.insert(directory.end(), data.begin(),
                     data.begin() + static_cast<std::ptrdiff_t>(std::min(room, data.size())));
    if (IsLastBlock(link.ReplyFrame())) break;
    expected = ExpectedBlockReplyLength(kBlockLength, BytesLeftAfter(link.ReplyFrame()));
    if (!bound.Allows(data.size(), false)) {
      DebugLine("directory: " + std::to_string(emptyReplyLimit) + " replies without data");
      if (stalled != nullptr) *stalled = true;
      return ResultTimeout;
    }
    if (received > kLargestDirectory) {
      DebugLine("no last block within what a directory holds: receivelen=" +
                std::to_string(received));
      return ResultLength;
    }
  }

  r = Exchange(link, cmdCloseFile(), dataTimeout);
  if (r != ResultOk) return r;
  DebugLine("receivelen=" + std::to_string(received));
  numbers = CutPictureDirectory(directory, link.Pump());
  return ResultOk;
}

}  // namespace tovrex
