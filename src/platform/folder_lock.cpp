/*
 * Tries the lock file about every 50 ms until it is held, fails, the deadline passes or the
 * callback gives up.
 */
#include "platform/folder_lock.h"

#include <thread>

#include "common/paths.h"

namespace tovrex {
namespace {

constexpr auto kLookAgain = std::chrono::milliseconds(50);

}  // namespace

FolderLockResult FolderLock::Acquire(const std::string& folder, std::chrono::milliseconds wait,
                                     const std::function<bool()>& stillWaiting) {
  // Lets go of a lock from an earlier call first, even if this one then fails.
  Release();
  path_ = JoinPath(folder, kFolderLockName);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  FolderLockResult result;
  for (;;) {
    switch (file_.TryLock(path_, result.failure)) {
      case LockTake::Held:
        result.state = FolderLockState::Held;
        return result;
      case LockTake::Failed:
        result.state = FolderLockState::Failed;
        return result;
      case LockTake::InUse:
        break;
    }
    // Tested after the try, so a wait of 0 still makes one attempt.
    if (std::chrono::steady_clock::now() >= deadline || (stillWaiting && !stillWaiting())) {
      result.state = FolderLockState::InUse;
      return result;
    }
    std::this_thread::sleep_for(kLookAgain);
  }
}

}  // namespace tovrex
