#include "platform/file_times.h"

#include <cerrno>
#include <ctime>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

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

FileResult SetFileTimes(const std::string& path, const LocalDateTime& when) {
  std::time_t seconds;
  if (!SecondsOf(when, seconds)) return FailureFromErrno(EOVERFLOW, "date " + path);
#ifdef _WIN32
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), n);
  HANDLE file = CreateFileW(
      wide.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FailureFromErrno(EACCES, "date " + path);
  // 100-nanosecond steps since 1601.
  const ULONGLONG ticks = (static_cast<ULONGLONG>(seconds) + 11644473600ULL) * 10000000ULL;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  const BOOL set = SetFileTime(file, nullptr, &time, &time);
  CloseHandle(file);
  if (!set) return FailureFromErrno(EACCES, "date " + path);
#else
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    return FailureFromErrno(errno, "date " + path);
  }
#endif
  return {};
}

}  // namespace tovrex
