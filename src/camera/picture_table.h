#pragma once
// The camera's pictures as the listing found them, one per cell.

#include <cstdint>
#include <optional>
#include <string>

#include "camera/cell_number.h"
#include "camera/picture_record.h"
#include "common/bytes.h"
#include "common/result_codes.h"

namespace tovrex {

inline constexpr int kNoPicture = 999;

struct Picture {
  // The camera's number of the picture; kNoPicture for a cell without one.
  int number = kNoPicture;
  // Its record, decoded; nothing until then (a record the camera did not
  // send keeps the one from before).
  std::optional<PictureRecord> record;
  // The record as the camera sent it: its first 124 bytes (fewer when the
  // camera sent fewer). Empty until decoded.
  Bytes recordBytes;

  // The camera file's size; 0 without a record.
  std::int32_t FileSize() const { return record ? record->fileSize : 0; }
  // The information text; empty without a record.
  std::string Text() const { return record ? InfoText(*record) : std::string(); }
};

using PictureTable = CellArray<Picture>;

// Decodes `blockData`, the first bytes of the camera file of `cell`, into
// `picture`: its record and the record's bytes as sent. Result 0, or 8 (a
// wrong record) with `picture` left as it was.
ResultCode DecodeInto(Picture& picture, const Bytes& blockData, CellNumber cell);

}  // namespace tovrex
