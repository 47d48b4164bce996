#include "platform/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_errors.h"

namespace tovrex {
namespace {

FileResult NotUsable(const std::string& path) {
  FileResult r = FailureFromErrno(EISDIR, "lock", path);
  r.failureNumber = FailBadFileMode;
  r.reason = "not a regular file";
  r.detail = "lock " + path + ": " + r.reason;
  return r;
}

}  // namespace

LockFile::~LockFile() { Unlock(); }

LockTake LockFile::TryLock(const std::string& path, FileResult& failure) {
  Unlock();
  path_ = path;
  for (;;) {
    // Anything but a regular file under the name is refused before it is
    // opened (a device could act on being opened).
    struct stat named {};
    if (::lstat(path_.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
      failure = NotUsable(path_);
      return LockTake::Failed;
    }
    const int fd =
        ::open(path_.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error == ELOOP) {
        failure = NotUsable(path_);
      } else {
        failure = FailureFromErrno(error, "lock", path_);
        if (error == ENOENT) failure.failureNumber = FailPathNotFound;
      }
      return LockTake::Failed;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      failure = NotUsable(path_);
      return LockTake::Failed;
    }
    BeforeLock();
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // The holder before us removes the name before it lets go: a file
      // locked after that is no longer the lock file.
      struct stat now {};
      if (::lstat(path_.c_str(), &now) != 0 || now.st_ino != opened.st_ino ||
          now.st_dev != opened.st_dev) {
        ::close(fd);
        continue;
      }
      handle_ = fd;
      identity_.device = static_cast<std::uint64_t>(opened.st_dev);
      identity_.inode = static_cast<std::uint64_t>(opened.st_ino);
      return LockTake::Held;
    }
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK || error == EINTR) return LockTake::InUse;
    failure = FailureFromErrno(error, "lock", path_);
    return LockTake::Failed;
  }
}

void LockFile::Unlock() {
  if (handle_ == -1) return;
  FileIdentity there;
  if (IdentityOf(path_, there) && there.SameFile(identity_)) (void)::unlink(path_.c_str());
  ::close(static_cast<int>(handle_));
  handle_ = -1;
}

}  // namespace tovrex
