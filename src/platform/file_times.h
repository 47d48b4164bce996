#pragma once
// The dates a file carries: its modification and access time.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/file_safety.h"

namespace tovrex {

// Gives `path` the modification and access time `when`, read as local time
// (the time zone's daylight-saving rule of that date applies). A symbolic
// link is not followed: the link itself gets the time. A moment the system
// cannot represent is a failure, and so is a file that cannot be changed.
FileResult SetFileTimes(const std::string& path, const LocalDateTime& when);

// The moment `when`, read as local time, in seconds since 1970 UTC; nothing
// when the system cannot represent it.
std::optional<std::int64_t> LocalSeconds(const LocalDateTime& when);

}  // namespace tovrex
