/*
 * Turns the outcome of locking a file into a start-up status and chooses one lock path per user.
 */
#include "platform/instance_lock.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cstdlib>

#include "common/file_errors.h"

namespace tovrex {

InstanceLockStatus InstanceLock::TryAcquire(int* failureNumber) {
  // Needed because TryLock begins by unlocking: a second call would give up the held lock for a
  // moment.
  if (file_.Held()) return InstanceLockStatus::Acquired;
  FileResult failure;
  switch (file_.TryLock(path_, failure)) {
    case LockTake::Held:
      return InstanceLockStatus::Acquired;
    case LockTake::InUse:
      return InstanceLockStatus::HeldByOther;
    case LockTake::Failed:
      break;
  }
  // The start-up's file-error box tells a refused folder as such, anything
  // else as a device failure.
  if (failureNumber) {
    *failureNumber =
        failure.failureNumber == FailPermissionDenied ? FailPermissionDenied : FailDeviceIo;
  }
  return InstanceLockStatus::Failed;
}

// An XDG_RUNTIME_DIR that is unset, empty or no folder leads to the temporary folder, where the
// user number in the name keeps users apart.
std::string DefaultInstanceLockPath() {
  QString folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0' &&
      QFileInfo(QString::fromLocal8Bit(runtime)).isDir()) {
    folder = QString::fromLocal8Bit(runtime);
  } else {
    folder = QDir::tempPath();
  }
  return (folder + QStringLiteral("/tovrex-%1.lock").arg(::getuid())).toStdString();
}

}  // namespace tovrex
