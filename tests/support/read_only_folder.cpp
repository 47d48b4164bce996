#include "support/read_only_folder.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tovrex::testing {

ReadOnlyFolder::ReadOnlyFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tovrex-ro-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    reason_ = std::string("no temporary folder: ") + std::strerror(errno);
    return;
  }
  path_ = pattern;
}

bool ReadOnlyFolder::Lock() {
  if (locked_) return true;
  if (path_.empty()) return false;
  if (::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    reason_ = std::string("bind mounts are not allowed here: ") + std::strerror(errno);
    return false;
  }
  if (::mount(nullptr, path_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    reason_ = std::string("read-only remounts are not allowed here: ") + std::strerror(errno);
    ::umount2(path_.c_str(), MNT_DETACH);
    return false;
  }
  locked_ = true;
  return true;
}

ReadOnlyFolder::~ReadOnlyFolder() {
  if (locked_) ::umount2(path_.c_str(), MNT_DETACH);
  if (!path_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
}

}  // namespace tovrex::testing
