/*
 * Finds the free space of a file system through a folder on it. DriveFreeSpace climbs from the
 * given path to the nearest existing folder, does the same with the fallback when that finds
 * nothing, and asks statvfs about the result.
 */
#include "platform/free_space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/debug_output.h"

namespace tovrex {
namespace {

// stat follows links, so a link to a folder counts.
bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<FreeSpace> FreeSpaceOfFolder(const std::string& folder) {
  struct statvfs vfs {};
  int r = 0;
  do {
    r = ::statvfs(folder.c_str(), &vfs);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    DebugLine("GetDiskSpaceFree ERR(" + std::string(std::strerror(errno)) + ")");
    return std::nullopt;
  }
  // f_bavail is counted in f_frsize units: 1000 units of 4096 are 4096000 bytes.
  const unsigned long unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
  if (unit == 0) return std::nullopt;
  FreeSpace space;
  space.freeBytes = static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(unit);
  space.blockSize = static_cast<std::int64_t>(vfs.f_bsize != 0 ? vfs.f_bsize : unit);
  return space;
}

}  // namespace

std::string NearestExistingFolder(const std::string& path) {
  if (path.empty()) return {};
  std::error_code error;
  std::filesystem::path current = std::filesystem::absolute(path, error).lexically_normal();
  if (error) return {};
  for (;;) {
    std::string text = current.string();
    // The normal form keeps a trailing slash; "/" itself must stay whole.
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    if (IsFolder(text)) return text;
    const std::filesystem::path parent = current.parent_path();
    // The root is its own parent, which ends the climb.
    if (parent == current || parent.empty()) return {};
    current = parent;
  }
}

std::optional<FreeSpace> DriveFreeSpace(const std::string& folder,
                                        const std::string& fallbackFolder) {
  DebugLine("<" + folder + ">");
  std::string existing = NearestExistingFolder(folder);
  if (existing.empty()) {
    DebugLine("GetDiskSpaceFree ERR(53)");
    existing = NearestExistingFolder(fallbackFolder);
  }
  if (existing.empty()) return std::nullopt;
  return FreeSpaceOfFolder(existing);
}

std::int64_t InWholeBlocks(std::int64_t size, std::int64_t blockSize) {
  if (size <= 0) return 0;
  if (blockSize <= 1) return size;
  // Rounds up: 5000 in blocks of 4096 gives 8192, while 4096 stays 4096.
  return (size + blockSize - 1) / blockSize * blockSize;
}

}  // namespace tovrex
