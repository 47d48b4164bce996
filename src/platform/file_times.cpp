#include "platform/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

namespace tovrex {
namespace {

// The moment in seconds since 1970 UTC, or false when the system has none.
bool SecondsOf(const LocalDateTime& when, std::time_t& seconds) {
  std::tm parts{};
  parts.tm_year = when.year - 1900;
  parts.tm_mon = when.month - 1;
  parts.tm_mday = when.day;
  parts.tm_hour = when.hour;
  parts.tm_min = when.minute;
  parts.tm_sec = when.second;
  parts.tm_isdst = -1;  // whatever the zone's rule says for that date
  errno = 0;
  seconds = std::mktime(&parts);
  // -1 is also one second before 1970 UTC, a real moment east of Greenwich.
  return !(seconds == static_cast<std::time_t>(-1) && errno != 0);
}

}  // namespace

std::optional<std::int64_t> LocalSeconds(const LocalDateTime& when) {
  std::time_t seconds;
  if (!SecondsOf(when, seconds)) return std::nullopt;
  return static_cast<std::int64_t>(seconds);
}

FileResult SetFileTimes(const std::string& path, const LocalDateTime& when) {
  std::time_t seconds;
  if (!SecondsOf(when, seconds)) return FailureFromErrno(EOVERFLOW, "date", path);
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    return FailureFromErrno(errno, "date", path);
  }
  return {};
}

}  // namespace tovrex
