#pragma once
// A small baseline JPEG encoder (8-bit, YCbCr 4:4:4, the example quantisation
// and Huffman tables of the JPEG standard), enough for pictures a viewer opens.

#include <cstdint>
#include <vector>

#include "bytes.h"

namespace tovrex::emulator {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3, row by row

  // The bytes of the whole image, and where pixel (x, y) starts in them
  // (0 <= x < width, 0 <= y < height).
  std::size_t Size() const { return Count(width) * Count(height) * 3; }
  std::size_t Offset(int x, int y) const { return (Count(y) * Count(width) + Count(x)) * 3; }

 private:
  static std::size_t Count(int n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }
};

// The whole stream from FF D8 to FF D9. `padding` extra bytes are placed in
// front of the tables as comment segments (or fill bytes when fewer than four).
Bytes EncodeBaselineJpeg(const RgbImage& image, std::size_t padding = 0);

}  // namespace tovrex::emulator
