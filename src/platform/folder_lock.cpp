#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "common/file_errors.h"
#include "common/paths.h"

namespace tovrex {
namespace {

constexpr auto kLookAgain = std::chrono::milliseconds(50);

FileResult NotUsable(const std::string& path) {
  FileResult r = FailureFromErrno(EISDIR, "lock", path);
  r.failureNumber = FailBadFileMode;
  r.reason = "not a regular file";
  r.detail = "lock " + path + ": " + r.reason;
  return r;
}

}  // namespace

FolderLock::~FolderLock() { Release(); }

FolderLockResult FolderLock::Acquire(const std::string& folder, std::chrono::milliseconds wait,
                                     const std::function<bool()>& stillWaiting) {
  Release();
  path_ = JoinPath(folder, kFolderLockName);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  FolderLockResult result;
  for (;;) {
    // Anything but a regular file under the name is refused before it is
    // opened (a device could act on being opened).
    struct stat named {};
    if (::lstat(path_.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
      result.failure = NotUsable(path_);
      return result;
    }
    int fd = ::open(path_.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error == ELOOP) {
        result.failure = NotUsable(path_);
      } else {
        result.failure = FailureFromErrno(error, "lock", path_);
        if (error == ENOENT) result.failure.failureNumber = FailPathNotFound;
      }
      return result;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      result.failure = NotUsable(path_);
      return result;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // The holder before us removes the name before it lets go: a file
      // locked after that is no longer the folder's lock file.
      struct stat now {};
      if (::lstat(path_.c_str(), &now) != 0 || now.st_ino != opened.st_ino ||
          now.st_dev != opened.st_dev) {
        ::close(fd);
        continue;
      }
      handle_ = fd;
      identity_.device = static_cast<std::uint64_t>(opened.st_dev);
      identity_.inode = static_cast<std::uint64_t>(opened.st_ino);
      result.state = FolderLockState::Held;
      return result;
    }
    const int error = errno;
    if (error != EWOULDBLOCK && error != EINTR) {
      ::close(fd);
      result.failure = FailureFromErrno(error, "lock", path_);
      return result;
    }
    ::close(fd);
    if (std::chrono::steady_clock::now() >= deadline || (stillWaiting && !stillWaiting())) {
      result.state = FolderLockState::InUse;
      return result;
    }
    std::this_thread::sleep_for(kLookAgain);
  }
}

void FolderLock::Release() {
  if (handle_ == -1) return;
  FileIdentity there;
  if (IdentityOf(path_, there) && there.SameFile(identity_)) (void)::unlink(path_.c_str());
  ::close(static_cast<int>(handle_));
  handle_ = -1;
}

}  // namespace tovrex
