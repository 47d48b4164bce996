/*
 * Mounts a folder onto itself and makes that mount read-only, so the mount refuses writes whatever
 * the user's rights.
 */
#include "support/read_only_folder.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tovrex::testing {

ReadOnlyFolder::ReadOnlyFolder() = default;

bool ReadOnlyFolder::Lock() {
  if (locked_) return true;
  if (path_.empty()) return false;
  if (::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    reason_ = std::string("bind mounts are not allowed here: ") + std::strerror(errno);
    return false;
  }
  // Linux ignores the read-only flag on the first bind, hence this second step; if it fails, the
  // writable mount is taken off again.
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
}

}  // namespace tovrex::testing
