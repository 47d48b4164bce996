/*
 * Gives a test a folder that can be made full or read-only and later usable again. It does so with
 * mounts on the folder: a tmpfs of limited size, or a bind mount of the folder onto itself,
 * remounted read-only. Flags record which mounts stand, so that Lift and the destructor undo only
 * those.
 */
#include "faults/fault_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tovrex::faults {
namespace {

constexpr std::size_t kRoomWhenLifted = 64u << 20;

}  // namespace

FaultDisk::FaultDisk(DiskKind kind, std::size_t bytes) : kind_(kind) {
  if (kind_ == DiskKind::SmallTmpfs) {
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      reason_ = std::string("mounting a small tmpfs is not allowed here: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  if (kind_ == DiskKind::Lockable) {
    // Find out now whether the lock will be possible, before a case depends on it.
    if (!Lock()) return;
    ::umount2(path_.c_str(), MNT_DETACH);
    // The trial lock is taken off again, so the case starts with a writable folder.
    locked_ = false;
  }
  ready_ = true;
}

FaultDisk::~FaultDisk() {
  if (locked_) ::umount2(path_.c_str(), MNT_DETACH);
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

void FaultDisk::Fill() {
  const std::string filler = path_ + "/" + kFillerName;
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  static const char chunk[4096] = {};
  std::size_t size = sizeof chunk;
  // Big pieces first, then smaller ones down to a byte, so no room is left.
  while (size > 0) {
    const ssize_t n = ::write(fd, chunk, size);
    if (n < 0 && errno == EINTR) continue;
    // A full disk halves the piece, from 4096 down to 1 and then 0, which ends the loop.
    if (n <= 0) size /= 2;
  }
  ::fsync(fd);
  ::close(fd);
}

bool FaultDisk::Lock() {
  // A second bind mount would outlast the single unmount in Lift.
  if (locked_) return true;
  if (::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    reason_ = std::string("bind mounts are not allowed here: ") + std::strerror(errno);
    return false;
  }
  // Makes only the bind mount read-only; the file system beneath stays writable.
  if (::mount(nullptr, path_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    reason_ = std::string("read-only remounts are not allowed here: ") + std::strerror(errno);
    ::umount2(path_.c_str(), MNT_DETACH);
    return false;
  }
  locked_ = true;
  return true;
}

void FaultDisk::Lift() {
  // The lock goes first, since the filler cannot be removed through a read-only mount.
  if (locked_) {
    ::umount2(path_.c_str(), MNT_DETACH);
    locked_ = false;
  }
  std::error_code ignored;
  std::filesystem::remove(path_ + "/" + kFillerName, ignored);
  if (mounted_) {
    const std::string options = "size=" + std::to_string(kRoomWhenLifted);
    ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV, options.c_str());
  }
}

}  // namespace tovrex::faults
