/*
 * Mounts a size-limited tmpfs over a scratch folder and, only where that worked, detaches it
 * before the folder member is removed.
 */
#include "support/small_tmpfs.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tovrex::testing {

SmallTmpfs::SmallTmpfs(std::size_t bytes) {
  const std::string options = "size=" + std::to_string(bytes);
  if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    reason_ = std::string("mounting a small tmpfs is not allowed here: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

SmallTmpfs::~SmallTmpfs() {
  // MNT_DETACH lets the unmount go through even while a file there is still open.
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

}  // namespace tovrex::testing
