#pragma once
// A fresh folder of a test, with a name nobody else holds, removed with
// everything in it at the end of the test. It stands under the temporary
// directory ($TMPDIR, else /tmp), or in memory where a test wants many quick
// writes and the system lets this user write there.

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace tovrex::testing {

enum class ScratchPlace {
  TempDirectory,  // $TMPDIR, else /tmp
  Memory,         // /dev/shm where this user may write and search it, else as TempDirectory
};

// The folder a TempFolder of `place` is made in.
std::filesystem::path ScratchRoot(ScratchPlace place);

class TempFolder {
 public:
  // "tovrex-<name>-XXXXXX" under the root of `place` ("tovrex-XXXXXX" without
  // a name, for a path a window must show in full); throws where no folder
  // can be made, which fails the test that wanted it.
  explicit TempFolder(std::string_view name = "test",
                      ScratchPlace place = ScratchPlace::TempDirectory);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder, without a final separator.
  const std::filesystem::path& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  std::string String() const { return path_.string(); }
  // The folder, or `name` in it, for Qt's calls.
  QString QtPath() const;
  QString QtPath(const QString& name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace tovrex::testing
