#pragma once
// The single-instance guard: a lock file that one running copy of the program
// holds. A lock left behind by a copy that crashed or was killed does not
// count, so it never keeps the program from starting.

#include <memory>
#include <string>

class QLockFile;

namespace tovrex {

enum class InstanceLockStatus {
  Acquired,     // this copy is the only one
  HeldByOther,  // another copy is running
  Failed,       // the lock file cannot be made; see failureNumber
};

class InstanceLock {
 public:
  explicit InstanceLock(const std::string& path);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // `failureNumber` receives a file failure number when the result is Failed.
  InstanceLockStatus TryAcquire(int* failureNumber = nullptr);
  void Release();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::unique_ptr<QLockFile> lock_;
};

// One lock per user: in the user's runtime folder when the system has one,
// otherwise in the temporary folder.
std::string DefaultInstanceLockPath();

}  // namespace tovrex
