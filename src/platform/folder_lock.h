#pragma once
// The lock a copy run holds on its output folder, so that two copies never
// write the same index page, journal or picture names at once.
//
// The lock is the lock file TOVREX.LCK in the folder, held with the system's
// advisory lock on it. The system lets go of that lock when its holder ends
// in any way, killed included, so a lock file left by a dead process never
// blocks: the next copy takes it at once. The file stays empty (it takes no
// room from the pictures) and its holder removes it when it lets go.
//
// The lock file is only ever opened without following a link, and only a
// regular file is used: a link, FIFO, folder or device under its name makes
// the lock fail (FailBadFileMode), never wait or write elsewhere.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_safety.h"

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
  FileResult failure;       // Failed: why (failure number, path and reason)
  std::int64_t holder = 0;  // InUse: the process number in the lock file, 0 when unknown
  explicit operator bool() const { return state == FolderLockState::Held; }
};

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();  // lets go of a lock still held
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
  void Release();
  bool Held() const { return handle_ != -1; }
  // The lock file's path, once Acquire was called.
  const std::string& Path() const { return path_; }

 private:
  std::intptr_t handle_ = -1;
  FileIdentity identity_;
  std::string path_;
};

}  // namespace tovrex
