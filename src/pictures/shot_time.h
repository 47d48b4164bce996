#pragma once
// When a picture was taken, as its record's shot stamp says
// (camera/picture_record.h: ShotTime), as the date of the files that hold
// the picture.

#include <cstdint>
#include <optional>
#include <string>

#include "camera/picture_record.h"
#include "platform/file_safety.h"

namespace tovrex {

// The shot time of `record` in seconds since 1970 UTC (read as local time),
// as a file's time; nothing without one.
std::optional<std::int64_t> ShotSeconds(const PictureRecord& record);
std::optional<std::int64_t> ShotSeconds(const std::optional<PictureRecord>& record);

// Gives the file `path` (a picture file or its page) the shot time of
// `record` as its modification and access time. Without a shot time the file
// keeps the time it has and the result is ok.
FileResult DateByShotTime(const std::string& path, const PictureRecord& record);

}  // namespace tovrex
