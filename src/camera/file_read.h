#pragma once
// One read of a picture file of the camera, its blocks handed on as they
// come: QueryFile, GetStatus, OpenFile, ReadBlock until the camera marks the
// last block, CloseFile, each with the given time-out (CloseFile with one
// second). Nothing is written anywhere; what the blocks are for is the
// caller's (tovrex-cli verify compares them with files).

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>

#include "common/error.h"
#include "link/camera_link.h"

namespace tovrex {

struct CameraFileRead {
  // None, or the first failing command's link failure; a time-out too after
  // `emptyReplyLimit` replies in a row without data (camera/session.h:
  // EmptyRepliesTimeout), and 5 (data length) when the camera sends more
  // than the expected size and a block without marking the last one.
  Error failure;
  bool missing = false;  // the camera has no such file (no failure, no block)
  std::int64_t received = 0;
};

// Reads picture `pictureNumber` ("/PIC_CAM/PIC00000/PSN00nnn.PMP") of
// `expected` bytes; `block` gets the data of each reply in order. Shows
// nothing.
CameraFileRead ReadCameraFile(CameraLink& link, int pictureNumber, std::int32_t expected,
                              std::chrono::seconds dataTimeout, int emptyReplyLimit,
                              const std::function<void(std::span<const std::uint8_t>)>& block);

}  // namespace tovrex
