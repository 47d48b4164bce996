#pragma once
// Who holds a serial device: the processes that have locked it (flock), the
// processes that have it open, and the live process a serial lock file
// (LCK..NAME, as terminal programs and older serial libraries leave them)
// names. Read from /proc and the lock folders; tests give folders of their
// own.

#include <optional>
#include <string>
#include <vector>

#include "platform/serial_port.h"

namespace tovrex {

// The processes that hold a flock on `device` (the file it names, links
// followed), from the system's table of locks (`proc`/locks).
std::vector<PortHolder> LockHolders(const std::string& device, const std::string& proc = "/proc");

// The processes that have `device` open, as far as this user may look
// (`proc`/PID/fd), in the order of their numbers.
std::vector<PortHolder> OpenHolders(const std::string& device, const std::string& proc = "/proc");

// The name the system gives process `pid` ("tovrex-cli"); empty when unknown.
std::string ProgramName(int pid, const std::string& proc = "/proc");

// The folders where serial lock files are kept.
std::vector<std::string> SerialLockFolders();

// The name of the lock file of `device` ("LCK..ttyUSB0", "LCK..pts_3").
std::string SerialLockFileName(const std::string& device);

struct LockFileHolder {
  PortHolder holder;
  std::string file;  // the lock file that names it
};

// The live process that a lock file of `device` names, in any of `folders`.
// A lock file of a process that no longer exists is stale: it is passed over
// (and left where it is), as is one that names this process or nothing
// readable.
std::optional<LockFileHolder> LiveLockFileHolder(const std::string& device,
                                                 const std::vector<std::string>& folders,
                                                 const std::string& proc = "/proc");

}  // namespace tovrex
