#pragma once
// The single-instance guard: a lock file (platform/lock_file.h) that one
// running copy of the program holds. A lock left behind by a copy that
// crashed or was killed does not count, so it never keeps the program from
// starting.

#include <string>

#include "platform/lock_file.h"

namespace tovrex {

enum class InstanceLockStatus {
  Acquired,     // this copy is the only one
  HeldByOther,  // another copy is running
  Failed,       // the lock file cannot be made; see failureNumber
};

class InstanceLock {
 public:
  explicit InstanceLock(const std::string& path) : path_(path) {}
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // `failureNumber` receives a file failure number when the result is Failed.
  InstanceLockStatus TryAcquire(int* failureNumber = nullptr);
  void Release() { file_.Unlock(); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  LockFile file_;
};

// One lock per user: in the user's runtime folder when the system has one,
// otherwise in the temporary folder.
std::string DefaultInstanceLockPath();

}  // namespace tovrex
