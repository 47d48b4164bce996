#pragma once
// A new output file that never replaces an existing one, and that nobody
// sees under its name before it is complete.
//
// The bytes go into a file without a name in the output folder where the
// system has such files (Linux), else into a new file under a temporary name
// (see file_safety.h); a program killed in the middle of a picture leaves
// nothing under a picture's name. Close gives the file its name only after
// its bytes are on the disk: NAME.ext, or NAME-1.ext, NAME-2.ext, ... when
// that is taken. The name is claimed by linking exclusively, never by
// replacing.
//
// A companion (the picture's page, NAME.htm) shares the stem: a stem is free
// only when both names are free, and Close claims the companion's name too,
// as an empty file made exclusively before the file itself is named. The
// companion's writer later puts the real file in place of that empty claim.
//
// Create already says which name the file will get (the first stem free at
// that moment); should another program take it before Close, Close takes the
// next free one and Name() tells.
//
// Failures carry the failure numbers of common/file_errors.h.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/file_safety.h"

namespace tovrex {

// The names Close is about to claim for a file.
struct OutputNames {
  std::string name;       // the file's name, without folder
  std::string companion;  // the companion's name, empty without a companion
  FileIdentity identity;  // the file that gets the name
};

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // A file still open here was never finished: it is deleted.
  ~OutputFile();

  // Writes under a temporary name even where files without a name exist:
  // the way of the systems without them, which tests take this way.
  void UseTemporaryNames() { temporaryOnly_ = true; }

  // Opens the new file for the first free stem of base + extension in
  // `folder`; `companionExtension` (".htm"), when not empty, is the companion
  // of the stem. A missing folder gives the failure "path not found".
  FileResult Create(const std::string& folder, const std::string& base,
                    const std::string& extension, const std::string& companionExtension = {});
  // Writes all bytes or fails.
  FileResult Write(std::span<const std::uint8_t> bytes);
  // Gives the file its time (seconds since 1970 UTC) before it is named, so
  // that it has it from the moment it has its name; after the last Write.
  FileResult SetTimes(std::int64_t seconds);

  // Called for a stem whose names are both free, before anything of it is
  // claimed; may be called again for the next stem when one was taken
  // meanwhile.
  using NamingHook = std::function<void(const OutputNames&)>;
  // Puts the data on the disk, claims the companion's name, gives the file
  // its name (see above) and closes it; it stays in the folder. On failure
  // no file and no claim is left.
  FileResult Close(const NamingHook& beforeNaming = {});
  // Closes the file if it is open and deletes the file created last (also
  // after Close) and the companion's claim while it is still empty; a file
  // that is gone already is no failure.
  void Discard();
  // Removes the companion's empty claim left by a successful Close, when it
  // is still our empty file (its writer could not put the real file there).
  void DropCompanionClaim() { DropClaim(); }

  bool IsOpen() const { return writer_.IsOpen(); }
  // The names (without folder) and the whole paths of the file and of its
  // companion; empty before Create, the paths empty again after Discard.
  const std::string& Name() const { return name_; }
  const std::string& Path() const { return path_; }
  const std::string& CompanionName() const { return companionName_; }
  const std::string& CompanionPath() const { return companionPath_; }

 private:
  std::string Candidate(int suffix, const std::string& extension) const;
  // Whether the stem of `suffix` is taken (by either name).
  FileResult StemTaken(int suffix, bool& taken) const;
  FileResult FirstFreeStem(int& suffix) const;
  FileResult ClaimCompanion(const std::string& path);
  void DropClaim();
  void Propose(int suffix);

  FileWriter writer_;
  std::string folder_;
  std::string base_;
  std::string extension_;
  std::string companionExtension_;
  int suffix_ = 0;
  bool temporaryOnly_ = false;
  bool unnamed_ = false;   // the open file has no name yet
  std::string temporary_;  // the temporary name of a file without a name of its own
  bool placed_ = false;    // a file of ours is at path_
  bool claimed_ = false;   // our empty claim is at companionPath_
  FileIdentity claim_;
  std::string name_;
  std::string path_;
  std::string companionName_;
  std::string companionPath_;
};

}  // namespace tovrex
