/*
 * Takes over the picture record from the first bytes of a camera file; the early return on a
 * failed decode comes before either field is written.
 */
#include "camera/picture_table.h"

#include <algorithm>

namespace tovrex {

ResultCode DecodeInto(Picture& picture, const Bytes& blockData, CellNumber cell) {
  std::optional<PictureRecord> record = DecodePictureRecord(blockData, cell);
  if (!record) return ResultHeader;
  picture.record = std::move(record);
  // The block can run on into the JPEG stream or stop short: 500 bytes keep 124, 120 keep 120.
  const std::size_t kept = std::min(blockData.size(), kPictureRecordLength);
  picture.recordBytes.assign(blockData.begin(),
                             blockData.begin() + static_cast<std::ptrdiff_t>(kept));
  return ResultOk;
}

}  // namespace tovrex
