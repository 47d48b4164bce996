/*
 * Streams one picture file from the camera to a callback without keeping the data. The query
 * decides whether there is a file to read; after that come status, open, the block loop and close.
 * A failure ends the read at once, without a CloseFile, and blocks already handed on are not taken
 * back.
 */
#include "camera/file_read.h"

#include <algorithm>

#include "camera/commands.h"
#include "camera/directory.h"
#include "camera/session.h"

namespace tovrex {

CameraFileRead ReadCameraFile(CameraLink& link, int pictureNumber, std::int32_t expected,
                              std::chrono::seconds dataTimeout, int emptyReplyLimit,
                              const std::function<void(std::span<const std::uint8_t>)>& block) {
  CameraFileRead read;
  const std::string path = PicturePath(pictureNumber);
  // Stores the outcome of each command in the result, so a plain return of `read` already carries
  // the failure.
  const auto exchange = [&](const Bytes& command, std::chrono::seconds timeout) {
    read.failure = LinkError(Exchange(link, command, timeout));
    return !read.failure;
  };
  if (!exchange(cmdQueryFile(path), dataTimeout)) return read;
  switch (QueryFileAnswer(link.ReplyFrame())) {
    case QueryAnswer::Found:
      break;
    case QueryAnswer::NoSuchFile:
      read.missing = true;
      return read;
    case QueryAnswer::Short:
      read.failure = LinkError(ResultFileQuery);
      return read;
  }
  if (!exchange(cmdGetStatus(), dataTimeout)) return read;
  if (!exchange(cmdOpenFile(path, true), dataTimeout)) return read;
  // Stopped one block past the size it announced, before it goes on for ever.
  const std::int64_t bound = std::max<std::int64_t>(expected, 0) + kBlockLength;
  EmptyReplyBound stalled(emptyReplyLimit);
  for (;;) {
    read.failure = LinkError(
        link.SendCommand(cmdReadBlock(kBlockLength), dataTimeout,
                         ExpectedBlockReplyLength(kBlockLength, expected - read.received)));
    if (read.failure) return read;
    const auto data = BlockDataOf(link.ReplyFrame());
    // The span does not own its bytes, so `block` must use or copy them during the call.
    if (!data.empty()) block(data);
    read.received += static_cast<std::int64_t>(data.size());
    // Tested before both limits, so a last block that is empty or reaches the bound still ends the
    // read normally.
    if (IsLastBlock(link.ReplyFrame())) break;
    if (!stalled.Allows(data.size(), false)) {
      read.failure = EmptyRepliesTimeout(emptyReplyLimit);
      return read;
    }
    if (read.received >= bound) {
      read.failure = LinkError(ResultLength);
      return read;
    }
  }
  (void)exchange(cmdCloseFile(), kSessionTimeout);
  return read;
}

}  // namespace tovrex
