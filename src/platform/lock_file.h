#pragma once
// A lock file held with the system's advisory lock on it: the one way the
// program keeps a thing to one holder (the running copy of the window, a
// copy run's output folder). The system lets go of the lock when its holder
// ends in any way, killed included, so a lock file left by a dead process
// never blocks: the next holder takes it at once. The file stays empty, and
// its holder removes it when it lets go.
//
// The file is only ever opened without following a link, and only a regular
// file is used: a link, FIFO, folder or device under its name makes the lock
// fail (FailBadFileMode), never wait or write elsewhere.

#include <cstdint>
#include <string>

#include "platform/file_safety.h"

namespace tovrex {

enum class LockTake {
  Held,    // this holder has it now
  InUse,   // another holder has it
  Failed,  // the file cannot be made or locked
};

class LockFile {
 public:
  LockFile() = default;
  virtual ~LockFile();  // lets go of a lock still held
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // Takes the lock of the file `path` (made when missing) without waiting.
  // `failure` receives why it Failed (failure number, path and reason).
  LockTake TryLock(const std::string& path, FileResult& failure);
  // Removes the file while it is still ours, and lets go. Does nothing when
  // not held.
  void Unlock();
  bool Held() const { return handle_ != -1; }

 protected:
  // Between opening the file and taking its lock: where another holder may
  // let go and remove the name (a test acts there).
  virtual void BeforeLock() {}

 private:
  std::intptr_t handle_ = -1;
  FileIdentity identity_;
  std::string path_;
};

}  // namespace tovrex
