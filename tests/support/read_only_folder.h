#pragma once
// A fresh folder made read-only by a read-only bind mount of itself, for tests
// of a folder that refuses writes even to the superuser. Files may be put in
// it before it is locked. Where the machine refuses the mount, Locked() is
// false and Reason() says why, for GTEST_SKIP().

#include <string>

#include "support/temp_folder.h"

namespace tovrex::testing {

class ReadOnlyFolder {
 public:
  ReadOnlyFolder();
  ~ReadOnlyFolder();  // unmounts and removes the folder
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  // Makes the folder read-only; false (with Reason()) when not allowed.
  bool Lock();
  bool Locked() const { return locked_; }
  const std::string& Reason() const { return reason_; }
  // The folder, without a final separator.
  const std::string& Path() const { return path_; }

 private:
  TempFolder folder_{"ro"};  // removed after the unmount
  std::string path_ = folder_.String();
  std::string reason_;
  bool locked_ = false;
};

}  // namespace tovrex::testing
