/*
 * Builds the fixed-length start of a JPEG file around a picture's information text and writes it
 * over a block's first bytes, so the stream behind keeps its offset.
 */
#include "pictures/jpeg_header.h"

#include <algorithm>

#include "camera/picture_record.h"

namespace tovrex {

Bytes JpegHeader(const std::string& infoText) {
  Bytes header{0xFF, 0xD8,                     // start of image
               0xFF, 0xE0, 0x00, 0x10,         // APP0, length 16
               0x4A, 0x46, 0x49, 0x46, 0x00,   // "JFIF"
               0x01, 0x02,                     // version 1.02
               0x00, 0x00, 0x01, 0x00, 0x01,   // no unit, density 1:1
               0x00, 0x00,                     // no thumbnail
               0xFF, 0xFE, 0x00, 0x68,         // COM, length 104
               0x53, 0x48, 0x4F, 0x54, 0x3A};  // "SHOT:"
  // Cut or padded to fit the fixed COM length: 104 = 2 (itself) + 5 ("SHOT:") + 94 (text) + 3 (end
  // bytes).
  std::string text = infoText.substr(0, kPictureInfoLength);
  text.resize(kPictureInfoLength, ' ');
  header.insert(header.end(), text.begin(), text.end());
  header.insert(header.end(), {0x1A, 0x20, 0x00});
  return header;
}

bool InsertJpegHeader(Bytes& blockData, const std::string& infoText) {
  // The copy below overwrites without growing the block, so a shorter one is refused unchanged.
  if (blockData.size() < kJpegHeaderLength) return false;
  const Bytes header = JpegHeader(infoText);
  std::copy(header.begin(), header.end(), blockData.begin());
  return true;
}

}  // namespace tovrex
