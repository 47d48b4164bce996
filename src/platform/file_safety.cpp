#include "platform/file_safety.h"

#include <cerrno>
#include <cstring>

#include "common/file_errors.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tovrex {
namespace {

FileResult Ok() { return {}; }

std::string Describe(const char* operation, const std::string& path, const std::string& other) {
  std::string text = std::string(operation) + " " + path;
  if (!other.empty()) text += " to " + other;
  return text;
}

#ifdef _WIN32

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

int FailureNumberFromWindowsError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return FailFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return FailPathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return FailPermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FailDiskFull;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return FailFileAlreadyOpen;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return FailBadFileName;
    case ERROR_NOT_READY:
      return FailDiskNotReady;
    case ERROR_DEV_NOT_EXIST:
      return FailDeviceUnavailable;
    default:
      return FailDeviceIo;
  }
}

FileResult LastFailure(const char* operation, const std::string& path,
                       const std::string& other = {}) {
  const DWORD error = GetLastError();
  FileResult r;
  r.ok = false;
  r.failureNumber = FailureNumberFromWindowsError(error);
  r.detail = Describe(operation, path, other) + ": system error " + std::to_string(error);
  return r;
}

HANDLE AsHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
constexpr std::intptr_t kClosed = -1;  // INVALID_HANDLE_VALUE

#else

// Reads errno before anything can change it; the description is built after.
FileResult LastFailure(const char* operation, const std::string& path,
                       const std::string& other = {}) {
  const int error = errno;
  return FailureFromErrno(error, Describe(operation, path, other));
}
constexpr std::intptr_t kClosed = -1;

#endif

}  // namespace

FileResult FailureFromErrno(int error, const std::string& what) {
  FileResult r;
  r.ok = false;
  r.failureNumber = FailureNumberFromErrno(error);
  r.detail = what + ": " + std::strerror(error);
  return r;
}

bool IsMissingFile(const FileResult& result) {
  return !result.ok && result.failureNumber == FailFileNotFound;
}

std::string FolderOf(const std::string& path) {
#ifdef _WIN32
  const auto cut = path.find_last_of("/\\");
#else
  const auto cut = path.find_last_of('/');
#endif
  if (cut == std::string::npos) return ".";
  if (cut == 0) return path.substr(0, 1);
  return path.substr(0, cut);
}

std::string ReplacementPathOf(const std::string& path) { return path + ".new"; }

// ---- FileWriter

FileWriter::~FileWriter() {
  if (IsOpen()) (void)Close();
}

bool FileWriter::IsOpen() const { return handle_ != kClosed; }

FileResult FileWriter::Create(const std::string& path, CreateMode mode) {
  if (IsOpen()) (void)Close();
  path_ = path;
#ifdef _WIN32
  const DWORD disposition = mode == CreateMode::NewOnly ? CREATE_NEW : CREATE_ALWAYS;
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastFailure("create", path);
  handle_ = reinterpret_cast<std::intptr_t>(h);
#else
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
  flags |= mode == CreateMode::NewOnly ? O_EXCL : O_TRUNC;
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    FileResult r = FailureFromErrno(error, "create " + path);
    // Creating a file finds nothing only when its folder is missing.
    if (error == ENOENT) r.failureNumber = FailPathNotFound;
    return r;
  }
  handle_ = fd;
#endif
  return Ok();
}

FileResult FileWriter::CreateUnnamed(const std::string& folder, bool& supported) {
  if (IsOpen()) (void)Close();
  path_ = folder;
  supported = false;
#if defined(O_TMPFILE) && !defined(_WIN32)
  int fd;
  do {
    fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    // Old systems take the flag for O_DIRECTORY; some file systems refuse it.
    if (error == EISDIR || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL) return Ok();
    supported = true;
    FileResult r = FailureFromErrno(error, "create in " + folder);
    if (error == ENOENT) r.failureNumber = FailPathNotFound;
    return r;
  }
  // The file is named through its entry in /proc; without /proc it could
  // never be named.
  struct stat st {};
  if (::lstat(("/proc/self/fd/" + std::to_string(fd)).c_str(), &st) != 0) {
    ::close(fd);
    return Ok();
  }
  supported = true;
  handle_ = fd;
  path_ = folder + "/(unnamed)";
  return Ok();
#else
  (void)folder;
  return Ok();
#endif
}

FileResult FileWriter::LinkAs(const std::string& path) {
  if (!IsOpen()) return FailureFromErrno(EBADF, "name " + path);
#if defined(O_TMPFILE) && !defined(_WIN32)
  const std::string self = "/proc/self/fd/" + std::to_string(handle_);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    const int error = errno;
    FileResult r = FailureFromErrno(error, "name " + path);
    if (error == ENOENT) r.failureNumber = FailPathNotFound;
    return r;
  }
  path_ = path;
  return Ok();
#else
  return FailureFromErrno(ENOTSUP, "name " + path);
#endif
}

FileResult FileWriter::Write(std::string_view bytes) {
  if (!IsOpen()) return FailureFromErrno(EBADF, "write " + path_);
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
#ifdef _WIN32
    const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(AsHandle(handle_), p, chunk, &written, nullptr)) {
      return LastFailure("write", path_);
    }
    const std::size_t n = written;
#else
    const ssize_t n = ::write(static_cast<int>(handle_), p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastFailure("write", path_);
    }
#endif
    if (n == 0) return FailureFromErrno(ENOSPC, "write " + path_);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return Ok();
}

FileResult FileWriter::Flush() {
  if (!IsOpen()) return FailureFromErrno(EBADF, "flush " + path_);
#ifdef _WIN32
  if (!FlushFileBuffers(AsHandle(handle_))) return LastFailure("flush", path_);
#else
  const int fd = static_cast<int>(handle_);
#ifdef __APPLE__
  // fsync alone leaves the bytes in the drive's cache on this system.
  if (::fcntl(fd, F_FULLFSYNC) == 0) return Ok();
#endif
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return LastFailure("flush", path_);
#endif
  return Ok();
}

FileResult FileWriter::Close() {
  if (!IsOpen()) return Ok();
  const std::intptr_t h = handle_;
  handle_ = kClosed;
#ifdef _WIN32
  if (!CloseHandle(AsHandle(h))) return LastFailure("close", path_);
#else
  // A failed close is final on this system (the descriptor is gone); EINTR is
  // not retried for that reason.
  if (::close(static_cast<int>(h)) != 0 && errno != EINTR) return LastFailure("close", path_);
#endif
  return Ok();
}

void FileWriter::MatchPermissionsOf(const std::string& path) {
#ifndef _WIN32
  struct stat st {};
  if (!IsOpen() || ::stat(path.c_str(), &st) != 0) return;
  (void)::fchmod(static_cast<int>(handle_), st.st_mode & 07777);
#else
  (void)path;
#endif
}

// ---- FileReader

FileReader::~FileReader() { (void)Close(); }

FileResult FileReader::Open(const std::string& path) {
  (void)Close();
  path_ = path;
#ifdef _WIN32
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastFailure("open", path);
  handle_ = reinterpret_cast<std::intptr_t>(h);
#else
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return LastFailure("open", path);
  handle_ = fd;
#endif
  return Ok();
}

FileResult FileReader::Read(char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  if (handle_ == kClosed) return FailureFromErrno(EBADF, "read " + path_);
#ifdef _WIN32
  const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
  DWORD n = 0;
  if (!ReadFile(AsHandle(handle_), buffer, chunk, &n, nullptr)) {
    return LastFailure("read", path_);
  }
  got = n;
#else
  ssize_t n;
  do {
    n = ::read(static_cast<int>(handle_), buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return LastFailure("read", path_);
  got = static_cast<std::size_t>(n);
#endif
  return Ok();
}

FileResult FileReader::Close() {
  if (handle_ == kClosed) return Ok();
  const std::intptr_t h = handle_;
  handle_ = kClosed;
#ifdef _WIN32
  CloseHandle(AsHandle(h));
#else
  ::close(static_cast<int>(h));
#endif
  return Ok();
}

// ---- Names in a folder

FileResult RenameReplacing(const std::string& from, const std::string& to) {
#ifdef _WIN32
  if (!MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return LastFailure("rename", from, to);
  }
#else
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return LastFailure("rename", from, to);
  }
#endif
  return Ok();
}

FileResult FlushFolder(const std::string& folder) {
#ifdef _WIN32
  // MOVEFILE_WRITE_THROUGH has already put the rename on the disk.
  (void)folder;
  return Ok();
#else
  int fd;
  do {
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // A folder that may be written but not read cannot be flushed by us.
    if (errno == EACCES || errno == EPERM) return Ok();
    return LastFailure("flush folder", folder);
  }
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  const int error = errno;
  ::close(fd);
  if (rc != 0 && error != EINVAL && error != ENOTSUP && error != EOPNOTSUPP) {
    return FailureFromErrno(error, "flush folder " + folder);
  }
  return Ok();
#endif
}

FileResult RemoveFile(const std::string& path) {
#ifdef _WIN32
  if (!DeleteFileW(Wide(path).c_str())) return LastFailure("remove", path);
#else
  if (::unlink(path.c_str()) != 0) return LastFailure("remove", path);
#endif
  return Ok();
}

FileResult ProbeFile(const std::string& path) {
#ifdef _WIN32
  if (GetFileAttributesW(Wide(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
    return LastFailure("look for", path);
  }
#else
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return LastFailure("look for", path);
#endif
  return Ok();
}

// ---- Replacing a whole file

FileResult WriteFileReplacing(const std::string& path, std::string_view contents) {
  const std::string beside = ReplacementPathOf(path);
  FileWriter file;
  FileResult r = file.Create(beside, CreateMode::Replace);
  if (!r) return r;
  file.MatchPermissionsOf(path);
  r = file.Write(contents);
  if (r) r = file.Flush();
  FileResult closed = file.Close();
  if (r) r = closed;
  if (r) r = RenameReplacing(beside, path);
  if (!r) {
    (void)RemoveFile(beside);
    return r;
  }
  return FlushFolder(FolderOf(path));
}

}  // namespace tovrex
