#pragma once
// The camera's pictures as the listing found them, indexed by cell number
// 1 to 110 (index 0 is unused).

#include <array>
#include <cstdint>
#include <string>

#include "common/bytes.h"

namespace tovrex {

inline constexpr int kCellCount = 110;
inline constexpr int kNoPicture = 999;

struct PictureTable {
  // Camera picture number of cell i, or kNoPicture.
  std::array<int, kCellCount + 1> PictureNumber;
  // The 94-character information text of cell i (bytes, not re-encoded; the
  // record text inside it comes from the camera unchanged). Empty until decoded.
  std::array<std::string, kCellCount + 1> PictureInfoText;
  // Expected size of the camera file of cell i in bytes.
  std::array<std::int32_t, kCellCount + 1> PictureFileSize;
  // The picture record of cell i as the camera sent it: its first 124 bytes
  // (fewer when the camera sent fewer). Empty until decoded.
  std::array<Bytes, kCellCount + 1> PictureRecord;

  PictureTable() {
    PictureNumber.fill(kNoPicture);
    PictureFileSize.fill(0);
  }
};

}  // namespace tovrex
