#pragma once
// The output folder of one fault case, on the disk the case needs: an
// ordinary folder, a small tmpfs that can be filled (and given room again),
// or a folder that a read-only bind mount of itself locks against every
// write, also the superuser's, and that can be unlocked again. Where the
// machine refuses the mounts, Ready() is false and Reason() says why.

#include <cstddef>
#include <string>

#include "support/temp_folder.h"

namespace tovrex::faults {

enum class DiskKind { Plain, SmallTmpfs, Lockable };

class FaultDisk {
 public:
  // `bytes`: the room of a small tmpfs (whole pages); unused otherwise.
  FaultDisk(DiskKind kind, std::size_t bytes);
  ~FaultDisk();  // unlocks or unmounts, and removes the folder
  FaultDisk(const FaultDisk&) = delete;
  FaultDisk& operator=(const FaultDisk&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Reason() const { return reason_; }
  // The folder, without a final separator.
  const std::string& Path() const { return path_; }

  // Fills what room is left with the file "filler".
  void Fill();
  // Makes the folder read-only (false with Reason() when not allowed).
  bool Lock();
  // Lifts every fault: the lock, the filler, and a tmpfs gets plenty of room.
  void Lift();

 private:
  DiskKind kind_;
  testing::TempFolder folder_{"fault"};  // removed after the unmounts
  std::string path_ = folder_.String();
  std::string reason_;
  bool ready_ = false;
  bool mounted_ = false;
  bool locked_ = false;
};

// The name of the file that Fill() writes.
inline constexpr const char* kFillerName = "filler";

}  // namespace tovrex::faults
