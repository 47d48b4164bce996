#include "platform/folder_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace tovrex {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool NameEndsWithAny(std::string_view name, std::span<const std::string_view> extensions) {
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

namespace {

// Files opened at a time: their first blocks are asked for together, so
// that a disk that has not cached them reads them in one go rather than one
// after the other.
constexpr std::size_t kBatch = 128;
// Enough for the first bytes anybody looks at.
constexpr off_t kReadAhead = 4096;

struct OpenFile {
  std::string name;
  int fd;
  std::int64_t size;
};

// Opens the regular file `name` of the folder, or gives -1.
int OpenRegular(int dirFd, const char* name, unsigned char type, std::int64_t& size) {
  if (type != DT_REG && type != DT_UNKNOWN) return -1;
  if (type == DT_UNKNOWN) {
    // The folder's file system does not say: ask before opening, so that a
    // device is never opened.
    struct stat before;
    if (::fstatat(dirFd, name, &before, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (!S_ISREG(before.st_mode)) return -1;
  }
  // O_NOFOLLOW and O_NONBLOCK hold even when the entry was replaced since it
  // was listed: a link then fails to open, a FIFO opens without waiting.
  int fd;
  do {
    fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return -1;
  }
  size = static_cast<std::int64_t>(status.st_size);
  return fd;
}

void VisitAndClose(std::vector<OpenFile>& batch, const ScannedFileVisitor& visit) {
  for (const OpenFile& file : batch) {
    ::posix_fadvise(file.fd, 0, kReadAhead, POSIX_FADV_WILLNEED);
  }
  for (OpenFile& file : batch) {
    visit(ScannedFile(std::move(file.name), file.size, file.fd));
    ::close(file.fd);
  }
  batch.clear();
}

}  // namespace

FileResult ScanFolder(const std::string& folder, std::span<const std::string_view> extensions,
                      const ScannedFileVisitor& visit) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    if (errno == ENOENT) return {};
    return FailureFromErrno(errno, "read folder", folder);
  }
  const int dirFd = ::dirfd(dir);
  FileResult result;
  std::vector<OpenFile> batch;
  batch.reserve(kBatch);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) result = FailureFromErrno(errno, "read folder", folder);
      break;
    }
    if (!NameEndsWithAny(entry->d_name, extensions)) continue;
    std::int64_t size = 0;
    const int fd = OpenRegular(dirFd, entry->d_name, entry->d_type, size);
    if (fd < 0) continue;
    batch.push_back({entry->d_name, fd, size});
    if (batch.size() == kBatch) VisitAndClose(batch, visit);
  }
  VisitAndClose(batch, visit);
  ::closedir(dir);
  return result;
}

}  // namespace tovrex
