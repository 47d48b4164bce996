#pragma once
// The lock a copy run holds on its output folder, so that two copies never
// write the same index page, journal or picture names at once: the lock file
// TOVREX.LCK in the folder (platform/lock_file.h), waited for a little while
// another copy holds it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_safety.h"
#include "platform/lock_file.h"

namespace tovrex {

inline constexpr const char* kFolderLockName = "TOVREX.LCK";
// How long a copy waits for another copy of the folder to finish.
inline constexpr std::chrono::milliseconds kFolderLockWait{3000};

enum class FolderLockState {
  Held,    // this run holds the folder
  InUse,   // another copy held it for the whole wait
  Failed,  // the lock file cannot be made or locked; see failure
};

struct FolderLockResult {
  FolderLockState state = FolderLockState::Failed;
  FileResult failure;  // Failed: why (failure number, path and reason)
  explicit operator bool() const { return state == FolderLockState::Held; }
};

class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock of `folder`. While another process holds it, looks again
  // about every 50 ms for up to `wait`; `stillWaiting`, when given, is
  // called between the looks (a window pumps its events there) and ends the
  // wait at once by returning false.
  FolderLockResult Acquire(const std::string& folder,
                           std::chrono::milliseconds wait = kFolderLockWait,
                           const std::function<bool()>& stillWaiting = {});
  // Removes the lock file and lets go. Does nothing when not held.
  void Release() { file_.Unlock(); }
  bool Held() const { return file_.Held(); }
  // The lock file's path, once Acquire was called.
  const std::string& Path() const { return path_; }

 private:
  LockFile file_;
  std::string path_;
};

}  // namespace tovrex
