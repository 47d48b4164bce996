/*
 * Cuts pieces by position counted from 1 and joins two of them.
 */
#include "photoindex/info_text_pieces.h"

namespace tovrex {

std::string InfoPiece(const std::string& infoText, std::size_t first, std::size_t count) {
  // Position 0 would wrap around in the subtraction, and substr throws on a start beyond the end.
  if (first == 0 || first > infoText.size()) return {};
  return infoText.substr(first - 1, count);
}

std::string ShotSummary(const std::string& infoText) {
  return InfoPiece(infoText, 1, 23) + " " + InfoPiece(infoText, 74, 17);
}

}  // namespace tovrex
