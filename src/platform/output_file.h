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
// A sibling (the camera file of a picture kept in both formats, NAME.pmp
// beside NAME.jpg) is a second new file of the same stem, written beside the
// first and named right after it: a stem is free only when every name is.
// Should the sibling's name be taken when its turn comes, the first file is
// taken back and the next stem tried, so that both have one stem.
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
  std::string sibling;    // the sibling's name, empty without a sibling
  FileIdentity siblingIdentity;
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
  // of the stem, `siblingExtension` (".pmp"), when not empty, the sibling's.
  // A missing folder gives the failure "path not found".
  FileResult Create(const std::string& folder, const std::string& base,
                    const std::string& extension, const std::string& companionExtension = {},
                    const std::string& siblingExtension = {});
  // Writes all bytes or fails: into the file, or into its sibling.
  FileResult Write(std::span<const std::uint8_t> bytes);
  FileResult WriteSibling(std::span<const std::uint8_t> bytes);
  // Gives the file (and its sibling) its time (seconds since 1970 UTC)
  // before it is named, so that it has it from the moment it has its name;
  // after the last Write.
  FileResult SetTimes(std::int64_t seconds);

  // Called for a stem whose names are all free, before anything of it is
  // claimed; may be called again for the next stem when one was taken
  // meanwhile.
  using NamingHook = std::function<void(const OutputNames&)>;
  // Puts the data on the disk, claims the companion's name, gives the file
  // its name (see above) and closes it; it stays in the folder. On failure
  // no file and no claim is left.
  FileResult Close(const NamingHook& beforeNaming = {});
  // Closes the file if it is open and deletes the file created last (also
  // after Close), its sibling, and the companion's claim while it is still
  // empty; a file that is gone already is no failure.
  void Discard();
  // Removes the companion's empty claim left by a successful Close, when it
  // is still our empty file (its writer could not put the real file there).
  void DropCompanionClaim() { DropClaim(); }

  bool IsOpen() const { return main_.writer.IsOpen(); }
  // The names (without folder) and the whole paths of the file, of its
  // companion and of its sibling; empty before Create (and without them),
  // the paths empty again after Discard.
  const std::string& Name() const { return main_.name; }
  const std::string& Path() const { return main_.path; }
  const std::string& CompanionName() const { return companionName_; }
  const std::string& CompanionPath() const { return companionPath_; }
  const std::string& SiblingName() const { return sibling_.name; }
  const std::string& SiblingPath() const { return sibling_.path; }

 private:
  // A file of the stem that is written: the file itself, or its sibling.
  struct Member {
    FileWriter writer;
    std::string extension;  // empty: no such member
    bool unnamed = false;   // the open file has no name yet
    std::string temporary;  // the temporary name of a file without a name of its own
    bool placed = false;    // a file of ours is at path
    FileIdentity identity;  // once its bytes are on the disk
    std::string name;
    std::string path;
  };

  std::string Candidate(int suffix, const std::string& extension) const;
  // Whether the stem of `suffix` is taken (by any of its names).
  FileResult StemTaken(int suffix, bool& taken) const;
  FileResult FirstFreeStem(int& suffix) const;
  FileResult Open(Member& member);
  // Flushes the member's bytes to the disk (and closes one with a temporary name).
  FileResult Finish(Member& member);
  // Gives the member its proposed name; never replaces anything there.
  FileResult Place(Member& member);
  // Names the finished files at the first stem free for all of them, the
  // journal's hook just before; each taken since the look moves them on.
  FileResult NameAtAFreeStem(const NamingHook& beforeNaming);
  void DiscardMember(Member& member);
  FileResult ClaimCompanion(const std::string& path);
  void DropClaim();
  void Propose(int suffix);

  Member main_;
  Member sibling_;
  std::string folder_;
  std::string base_;
  std::string companionExtension_;
  int suffix_ = 0;
  bool temporaryOnly_ = false;
  bool claimed_ = false;  // our empty claim is at companionPath_
  FileIdentity claim_;
  std::string companionName_;
  std::string companionPath_;
};

}  // namespace tovrex
