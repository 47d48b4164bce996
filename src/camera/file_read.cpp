#include "camera/file_read.h"

#include <algorithm>

#include "camera/commands.h"
#include "camera/directory.h"

namespace tovrex {
namespace {

constexpr std::size_t kFileFoundReplyLength = 10;

}  // namespace

CameraFileRead ReadCameraFile(CameraLink& link, int pictureNumber, std::int32_t expected,
                              std::chrono::seconds dataTimeout, int emptyReplyLimit,
                              const std::function<void(std::span<const std::uint8_t>)>& block) {
  CameraFileRead read;
  const std::string path = PicturePath(pictureNumber);
  const auto send = [&](const Bytes& command, std::chrono::seconds timeout) {
    return link.SendCommand(command, timeout, ExpectedReplyLength(command));
  };
  if ((read.result = send(cmdQueryFile(path), dataTimeout)) != ResultOk) return read;
  if (link.ReplyFrame().size() < kFileFoundReplyLength) {
    read.missing =
        link.ReplyByte(3) == 0x02 && link.ReplyByte(4) == 0x0F && link.ReplyByte(5) == 0xFE;
    if (!read.missing) read.result = ResultFileQuery;
    return read;
  }
  if ((read.result = send(cmdGetStatus(), dataTimeout)) != ResultOk) return read;
  if ((read.result = send(cmdOpenFile(path, true), dataTimeout)) != ResultOk) return read;
  // Stopped one block past the size it announced, before it goes on for ever.
  const std::int64_t bound = std::max<std::int64_t>(expected, 0) + kBlockLength;
  EmptyReplyBound stalled(emptyReplyLimit);
  for (;;) {
    read.result =
        link.SendCommand(cmdReadBlock(kBlockLength), dataTimeout,
                         ExpectedBlockReplyLength(kBlockLength, expected - read.received));
    if (read.result != ResultOk) return read;
    const auto data = BlockDataOf(link.ReplyFrame());
    if (!data.empty()) block(data);
    read.received += static_cast<std::int64_t>(data.size());
    if (IsLastBlock(link.ReplyFrame())) break;
    if (!stalled.Allows(data.size(), false)) {
      read.stalled = true;
      read.result = ResultTimeout;
      return read;
    }
    if (read.received >= bound) {
      read.result = ResultLength;
      return read;
    }
  }
  read.result = send(cmdCloseFile(), kSessionTimeout);
  return read;
}

}  // namespace tovrex
