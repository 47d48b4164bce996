#include "platform/folder_scan.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <filesystem>
#include <system_error>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tovrex {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsWithAny(std::string_view name, std::span<const std::string_view> extensions) {
  for (const std::string_view extension : extensions) {
    if (name.size() <= extension.size()) continue;
    const std::string_view tail = name.substr(name.size() - extension.size());
    if (std::equal(tail.begin(), tail.end(), extension.begin(), extension.end(),
                   [](char a, char b) { return Lower(a) == Lower(b); })) {
      return true;
    }
  }
  return false;
}

}  // namespace

#ifdef _WIN32

Bytes ScannedFile::Read(std::int64_t offset, std::size_t length) const {
  auto* file = reinterpret_cast<std::FILE*>(handle_);
  Bytes bytes(length);
  if (_fseeki64(file, offset, SEEK_SET) != 0) return {};
  bytes.resize(std::fread(bytes.data(), 1, length, file));
  return bytes;
}

FileResult ScanFolder(const std::string& folder, std::span<const std::string_view> extensions,
                      const ScannedFileVisitor& visit) {
  namespace fs = std::filesystem;
  const fs::path root(std::u8string(folder.begin(), folder.end()));
  std::error_code error;
  fs::directory_iterator entries(root, error);
  if (error) {
    if (error == std::errc::no_such_file_or_directory) return {};
    return FailureFromErrno(error.default_error_condition().value(), "read folder " + folder);
  }
  for (const fs::directory_entry& entry : entries) {
    const std::u8string name8 = entry.path().filename().u8string();
    const std::string name(name8.begin(), name8.end());
    if (!EndsWithAny(name, extensions)) continue;
    std::error_code statusError;
    // symlink_status: a link (or junction) is no regular file of its own.
    if (!fs::is_regular_file(entry.symlink_status(statusError)) || statusError) continue;
    std::FILE* file = _wfopen(entry.path().c_str(), L"rb");
    if (file == nullptr) continue;
    const std::uintmax_t size = entry.file_size(statusError);
    if (!statusError) {
      visit(ScannedFile(name, static_cast<std::int64_t>(size),
                        reinterpret_cast<std::intptr_t>(file)));
    }
    std::fclose(file);
  }
  return {};
}

#else

Bytes ScannedFile::Read(std::int64_t offset, std::size_t length) const {
  Bytes bytes(length);
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n = ::pread(static_cast<int>(handle_), bytes.data() + got, length - got,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

FileResult ScanFolder(const std::string& folder, std::span<const std::string_view> extensions,
                      const ScannedFileVisitor& visit) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    if (errno == ENOENT) return {};
    return FailureFromErrno(errno, "read folder " + folder);
  }
  const int dirFd = ::dirfd(dir);
  FileResult result;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) result = FailureFromErrno(errno, "read folder " + folder);
      break;
    }
    const std::string_view name(entry->d_name);
    if (!EndsWithAny(name, extensions)) continue;
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    if (entry->d_type == DT_UNKNOWN) {
      // The folder's file system does not say: ask before opening, so that
      // a device is never opened.
      struct stat before;
      if (::fstatat(dirFd, entry->d_name, &before, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (!S_ISREG(before.st_mode)) continue;
    }
    // O_NOFOLLOW and O_NONBLOCK hold even when the entry was replaced since
    // it was listed: a link then fails to open, a FIFO opens without waiting.
    int fd;
    do {
      fd =
          ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) continue;
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
      visit(ScannedFile(std::string(name), static_cast<std::int64_t>(status.st_size), fd));
    }
    ::close(fd);
  }
  ::closedir(dir);
  return result;
}

#endif

}  // namespace tovrex
