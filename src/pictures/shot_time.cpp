/*
 * Turns a picture's shot stamp into a file time, both as a number of seconds and set on a file,
 * with ShotTime deciding in each case whether there is one.
 */
#include "pictures/shot_time.h"

#include "platform/file_times.h"

namespace tovrex {

std::optional<std::int64_t> ShotSeconds(const PictureRecord& record) {
  const std::optional<LocalDateTime> shot = ShotTime(record);
  if (!shot) return std::nullopt;
  return LocalSeconds(*shot);
}

std::optional<std::int64_t> ShotSeconds(const std::optional<PictureRecord>& record) {
  return record ? ShotSeconds(*record) : std::nullopt;
}

FileResult DateByShotTime(const std::string& path, const PictureRecord& record) {
  const std::optional<LocalDateTime> shot = ShotTime(record);
  if (!shot) return {};
  return SetFileTimes(path, *shot);
}

}  // namespace tovrex
