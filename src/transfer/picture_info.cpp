#include "transfer/picture_info.h"

namespace tovrex {
namespace {

// Characters `first` to `last` (counted from 1) of `text`, as far as it goes.
std::string Characters(const std::string& text, std::size_t first, std::size_t last) {
  if (text.size() < first) return {};
  return text.substr(first - 1, last - first + 1);
}

}  // namespace

std::array<std::string, 6> PictureInfoValues(const PictureTable& pictures, int cell) {
  if (cell < 1 || cell > kCellCount) return {};
  const std::string& s = pictures.PictureInfoText[cell];
  return {Characters(s, 1, 8),   Characters(s, 10, 17),
          Characters(s, 20, 22), Characters(s, 75, 80),
          Characters(s, 88, 90), std::to_string(pictures.PictureFileSize[cell]) + " byte"};
}

}  // namespace tovrex
