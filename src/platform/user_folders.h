#pragma once
// The folders the system keeps for the running program and for its user.

#include <string>

namespace tovrex {

class UserFolders {
 public:
  virtual ~UserFolders() = default;

  // The folder of the running program file, links resolved.
  virtual std::string ProgramFolder() = 0;
  // The user's configuration folder ($XDG_CONFIG_HOME, ~/.config); empty when
  // the system gives none.
  virtual std::string ConfigFolder() = 0;
  // The user's pictures folder ($XDG_PICTURES_DIR of user-dirs.dirs,
  // ~/Pictures); empty when the system gives none.
  virtual std::string PicturesFolder() = 0;
  virtual std::string HomeFolder() = 0;

  // Whether a file can be created in `folder` (tried, not guessed from its
  // mode: a read-only mount refuses even the superuser). Leaves nothing behind.
  virtual bool IsWritable(const std::string& folder) = 0;
  // Creates `folder` with its parents; true when it exists afterwards.
  virtual bool MakeFolder(const std::string& folder) = 0;
  // Whether two paths name the same existing folder, links resolved.
  virtual bool SameFolder(const std::string& a, const std::string& b) = 0;
};

// The folders of this system and user.
class SystemUserFolders final : public UserFolders {
 public:
  std::string ProgramFolder() override;
  std::string ConfigFolder() override;
  std::string PicturesFolder() override;
  std::string HomeFolder() override;
  bool IsWritable(const std::string& folder) override;
  bool MakeFolder(const std::string& folder) override;
  bool SameFolder(const std::string& a, const std::string& b) override;
};

}  // namespace tovrex
