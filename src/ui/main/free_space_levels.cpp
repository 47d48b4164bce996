/*
 * Turns a number of free bytes into a colour level and a picture count.
 */
#include "ui/main/free_space_levels.h"

namespace tovrex {

FreeSpaceLevel LevelOfFreeSpace(std::int64_t freeBytes) {
  if (freeBytes < 131072) return FreeSpaceLevel::Red;
  if (freeBytes < 108 * 32768) return FreeSpaceLevel::Yellow;
  return FreeSpaceLevel::Normal;
}

std::int64_t PicturesThatFit(std::int64_t freeBytes, std::int64_t bytesPerPicture) {
  std::int64_t quotient = freeBytes / bytesPerPicture;
  // Division truncates towards zero, so an inexact negative quotient is lowered: -40000 / 32768
  // gives -1, then -2.
  if (freeBytes % bytesPerPicture != 0 && (freeBytes < 0) != (bytesPerPicture < 0)) --quotient;
  return quotient;
}

}  // namespace tovrex
