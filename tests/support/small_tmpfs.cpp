#include "support/small_tmpfs.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace tovrex::testing {

SmallTmpfs::SmallTmpfs(std::size_t bytes) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tovrex-full-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    reason_ = std::string("no temporary folder: ") + std::strerror(errno);
    return;
  }
  path_ = pattern;
  const std::string options = "size=" + std::to_string(bytes);
  if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    reason_ = std::string("mounting a small tmpfs is not allowed here: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

SmallTmpfs::~SmallTmpfs() {
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  if (!path_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
}

}  // namespace tovrex::testing
