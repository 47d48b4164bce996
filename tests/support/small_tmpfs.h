#pragma once
// A small tmpfs mounted on a fresh folder, for tests of a full disk. Mounting
// needs root (or a user namespace that allows it); where the machine refuses,
// Mounted() is false and Reason() says why, for GTEST_SKIP().

#include <cstddef>
#include <string>

#include "support/temp_folder.h"

namespace tovrex::testing {

class SmallTmpfs {
 public:
  // `bytes` of room, rounded by the kernel to whole pages.
  explicit SmallTmpfs(std::size_t bytes);
  ~SmallTmpfs();  // unmounts and removes the folder
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Reason() const { return reason_; }
  const std::string& Path() const { return path_; }

 private:
  TempFolder folder_{"full"};  // removed after the unmount
  std::string path_ = folder_.String();
  std::string reason_;
  bool mounted_ = false;
};

}  // namespace tovrex::testing
