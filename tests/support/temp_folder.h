#pragma once
// A fresh folder of a test under the temporary directory, with a name nobody
// else holds, removed with everything in it at the end of the test.

#include <filesystem>
#include <string>

namespace tovrex::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  std::string String() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace tovrex::testing
