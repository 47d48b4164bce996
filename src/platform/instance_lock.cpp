#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QString>
#include <cstdlib>
#include <ctime>

#include "common/file_errors.h"

namespace tovrex {
namespace {

// A file this young may belong to a copy that is just taking the lock.
constexpr int kLeftoverMinimumAgeSeconds = 5;

// A running owner keeps an advisory lock on the file (QLockFile takes it), and
// the system drops that lock when the owner dies in any way. An old file that
// nobody holds is a leftover, whatever process id or host name it names.
bool IsLeftover(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  if (::time(nullptr) - info.st_mtime < kLeftoverMinimumAgeSeconds) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

std::string UserId() { return std::to_string(::getuid()); }

}  // namespace

InstanceLock::InstanceLock(const std::string& path)
    : path_(path), lock_(std::make_unique<QLockFile>(QString::fromStdString(path))) {
  // The lock lives as long as the program; only a dead owner makes it stale.
  lock_->setStaleLockTime(0);
}

InstanceLock::~InstanceLock() = default;

InstanceLockStatus InstanceLock::TryAcquire(int* failureNumber) {
  if (lock_->isLocked()) return InstanceLockStatus::Acquired;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (lock_->tryLock(0)) return InstanceLockStatus::Acquired;
    switch (lock_->error()) {
      case QLockFile::LockFailedError:
        // QLockFile judges a leftover by process id and host name; a renamed
        // host or a reused id would keep it alive. The advisory lock decides.
        if (attempt == 0 && IsLeftover(path_) && QFile::remove(QString::fromStdString(path_))) {
          continue;
        }
        return InstanceLockStatus::HeldByOther;
      case QLockFile::PermissionError:
        if (failureNumber) *failureNumber = FailPermissionDenied;
        return InstanceLockStatus::Failed;
      default:
        if (failureNumber) *failureNumber = FailDeviceIo;
        return InstanceLockStatus::Failed;
    }
  }
  return InstanceLockStatus::HeldByOther;
}

void InstanceLock::Release() { lock_->unlock(); }

std::string DefaultInstanceLockPath() {
  QString folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0' &&
      QFileInfo(QString::fromLocal8Bit(runtime)).isDir()) {
    folder = QString::fromLocal8Bit(runtime);
  } else {
    folder = QDir::tempPath();
  }
  return (folder + QStringLiteral("/tovrex-%1.lock").arg(QString::fromStdString(UserId())))
      .toStdString();
}

}  // namespace tovrex
