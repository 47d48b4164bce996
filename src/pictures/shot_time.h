#pragma once
// When a picture was taken, as its information text says, and that moment
// as the date of the files that hold the picture.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/file_safety.h"

namespace tovrex {

// The local date and time of characters 1-18 of `infoText`,
// "yy/mm/dd(hh:mm:ss)". Two-digit years 70 to 99 are 1970 to 1999, 00 to 69
// are 2000 to 2069. Nothing when the text is shorter or of another form, or
// when the stamp is no real date and time (month 0 or 13, 30 February, hour
// 24, minute or second 60, ...).
std::optional<LocalDateTime> ShotTime(std::string_view infoText);

// The shot time of `infoText` in seconds since 1970 UTC (read as local
// time), as a file's time; nothing without one.
std::optional<std::int64_t> ShotSeconds(std::string_view infoText);

// Gives the file `path` (a picture file or its page) the shot time of the
// picture with `infoText` as its modification and access time. Without a
// shot time the file keeps the time it has and the result is ok.
FileResult DateByShotTime(const std::string& path, std::string_view infoText);

}  // namespace tovrex
