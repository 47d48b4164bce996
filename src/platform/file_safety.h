#pragma once
// Files that must not be lost, in folders that others may write to as well.
//
// Every file the program makes is created new, under a name nobody holds: a
// file without a name (where the system has them), or a temporary name with
// a random part, created exclusively and never through a symbolic link. Only
// when it is complete is it renamed or linked to its own name. A rename puts
// the new file in place of whatever held the name, a link included: the link
// itself is replaced, never the file it points to. So nothing planted in the
// folder (a link, a FIFO, a device) is ever written through.
//
// Files are read through links (a link in place of a file is read as the data
// it leads to), but only regular files: opening never waits for a FIFO or a
// device, and anything but a regular file is refused as "bad file mode".
//
// A file that replaces another (the settings) is written beside it, flushed
// to disk and renamed over it, and the folder is flushed after the rename, so
// a crash at any moment leaves the old or the new content whole.
//
// Failures carry the failure numbers of common/file_errors.h. Paths are UTF-8.
// Every call retries interrupted system calls itself.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace tovrex {

struct FileResult {
  bool ok = true;
  int failureNumber = 0;  // 0 when ok
  std::string detail;     // "operation path: system text", for the debug output
  std::string path;       // the file or folder the failed operation was about
  std::string reason;     // the system's description of the failure
  explicit operator bool() const { return ok; }
  // "path: reason", the place and cause of a failure as a message's second
  // line shows them; empty when ok.
  std::string Place() const;
};

// The failure a file operation's result stands for (none when it is ok), of
// the file category; FolderError() makes one of the output folder.
Error ErrorOf(const FileResult& result);

// A failure with the failure number of the system error `error` (an errno
// value) in `operation` ("create", "rename", ...) on `path`.
FileResult FailureFromErrno(int error, const std::string& operation, const std::string& path);

// Whether the failure says that the file (or its folder) does not exist.
bool IsMissingFile(const FileResult& result);

// Which file a name stands for at one moment: a file keeps its identity when
// it is renamed or linked under another name.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = -1;
  std::int64_t modified = 0;  // last change of the contents, in nanoseconds
  bool regular = false;       // a regular file, not a link, folder, FIFO or device
  bool SameFile(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
};

// The identity of what `path` names, a link itself (not followed). A missing
// name is FailFileNotFound.
FileResult IdentityOf(const std::string& path, FileIdentity& identity);

// ok when `path` names a regular file, also through links; FailFileNotFound
// when nothing is there; FailBadFileMode for a folder, FIFO, device or socket.
FileResult ProbeRegularFile(const std::string& path);

// How WriteFileReplacing puts the new file under its name.
struct ReplaceOptions {
  // The new file's permission bits (0600, ...); kMatchReplaced: those of the
  // regular file it replaces; kNewFileMode: those a new file gets.
  static constexpr int kMatchReplaced = -1;
  static constexpr int kNewFileMode = -2;
  int mode = kMatchReplaced;
  // The file's time (seconds since 1970 UTC), given before it takes its
  // name; a failure to give it is no failure of the write (see `dated`).
  std::optional<std::int64_t> time;
  // Only a free name or an empty file (a claim made for the file) is taken;
  // any other file under the name stays, and the write fails with
  // FailFileAlreadyOpen. Otherwise whatever holds the name is replaced.
  bool keepOtherFiles = false;
};

// A file that only its owner may read and write (0600).
inline ReplaceOptions OwnerOnly() {
  ReplaceOptions options;
  options.mode = 0600;
  return options;
}

// Replaces (or creates) `path` with `contents` through a new file written
// under a temporary name beside it and renamed over it after a flush; the
// folder is flushed after the rename. On failure `path` is unchanged and
// nothing is left beside it. `dated`, when given, receives the failure to
// give the file its time (ok when it was given or none was asked for).
FileResult WriteFileReplacing(const std::string& path, std::string_view contents,
                              const ReplaceOptions& options = {}, FileResult* dated = nullptr);

// The temporary names of `finalName`: "." + finalName + "." + 12 random
// letters and digits + ".tmp". A new one each call.
std::string TemporaryNameOf(const std::string& finalName);
// The final name a temporary name was made for, or nothing when `name` is not
// a temporary name of this form.
std::optional<std::string> FinalNameOfTemporary(const std::string& name);

// Removes from `folder` the temporary files left for `finalName` by a write
// that never finished (and, in `legacy`, names of such files as earlier
// versions made them). Only files and links are removed, never a folder.
// Returns how many were removed.
int RemoveTemporariesOf(const std::string& folder, const std::string& finalName,
                        const std::vector<std::string>& legacy = {});

// A file open for writing. Closed (without a flush) when destroyed.
class FileWriter {
 public:
  FileWriter() = default;
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Creates the new file `path`; a name that is taken (by anything: a file,
  // a link, a folder) fails with FailFileAlreadyOpen and is left as it is.
  FileResult CreateNew(const std::string& path);
  // Creates a new file in `folder` under a temporary name of `finalName`
  // (see TemporaryNameOf); Path() tells which.
  FileResult CreateTemporary(const std::string& folder, const std::string& finalName);
  // Opens a new file without a name in `folder`: nobody sees it there until
  // LinkAs names it, and it vanishes with its handle otherwise, also when the
  // program is killed. When the system or the folder's file system has no
  // such files, nothing is opened and `supported` becomes false.
  FileResult CreateUnnamed(const std::string& folder, bool& supported);
  // Names the unnamed file `path` in its folder; a name that is taken is
  // never replaced, it fails with FailFileAlreadyOpen.
  FileResult LinkAs(const std::string& path);
  // Writes all of `bytes` (a short write is continued, not reported).
  FileResult Write(std::string_view bytes);
  // Puts the written bytes on the disk itself, not only in the system's cache.
  FileResult Flush();
  // Gives the open file the modification and access time `seconds` (since
  // 1970 UTC). Called after the last write, which would change it again.
  FileResult SetTimes(std::int64_t seconds);
  FileResult Close();
  bool IsOpen() const;
  // Where the file is: its name, or "(unnamed)" in its folder.
  const std::string& Path() const { return path_; }
  // The identity of the open file (size included); unknown when closed.
  FileIdentity Identity() const;
  // Gives the file the permission bits of the regular file `path` where the
  // system has them; does nothing when `path` is anything else or missing.
  void MatchPermissionsOf(const std::string& path);
  // Gives the file the permission bits `mode`.
  void SetPermissions(int mode);

 private:
  std::intptr_t handle_ = -1;
  std::string path_;
};

// A regular file open for reading.
class FileReader {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Opens `path` (through links) when it is a regular file; anything else is
  // FailBadFileMode, and opening never waits.
  FileResult Open(const std::string& path);
  // As Open, for a file whose content may go into a file others can read:
  // what the name leads to must be inside `folder` (a link in the folder to
  // a file elsewhere is refused), and when the name is a link, the file must
  // belong to the user running the program. A refusal is FailNotOwnFile and
  // nothing of the file is read.
  FileResult OpenWithin(const std::string& path, const std::string& folder);
  // Reads up to `size` bytes; `got` is 0 at the end of the file.
  FileResult Read(char* buffer, std::size_t size, std::size_t& got);
  FileResult Close();

 private:
  std::intptr_t handle_ = -1;
  std::string path_;
};

// Reads the whole regular file `path`, at most `limit` bytes of it (a longer
// file is cut there).
FileResult ReadFileUpTo(const std::string& path, std::size_t limit, std::string& contents);

// As ReadFileUpTo, for a file that must be this user's own: a regular file
// under the name itself (a link is not followed), owned by the user running
// the program, that nobody else may write. Anything else is FailBadFileMode.
FileResult ReadOwnFileUpTo(const std::string& path, std::size_t limit, std::string& contents);

// Renames `from` to `to`, replacing what `to` names (a link itself, not its
// target) in one step.
FileResult RenameReplacing(const std::string& from, const std::string& to);

// Gives the file `from` the name `to` as well and removes the name `from`;
// a name `to` that is taken is never replaced (FailFileAlreadyOpen).
FileResult RenameNoReplace(const std::string& from, const std::string& to);

// Puts the folder's entries (names created, renamed, removed) on the disk. A
// file system or a system that cannot flush a folder is not a failure.
FileResult FlushFolder(const std::string& folder);

// How many times this process flushed a written file to the disk
// (FileWriter::Flush that succeeded): what a caller that must flush before
// a step can be checked by.
std::uint64_t FilesFlushed();

// Removes the name (a file or a link, never a folder); a missing name is a
// failure with FailFileNotFound.
FileResult RemoveFile(const std::string& path);

// ok when `path` exists (as anything, a link not followed), FailFileNotFound
// when it does not, another failure when the system cannot tell.
FileResult ProbeFile(const std::string& path);

// The names in `folder` ("." and ".." left out).
FileResult ListFolder(const std::string& folder, std::vector<std::string>& names);

// The folder part of `path` ("." when it has none).
std::string FolderOf(const std::string& path);
// The last part of `path`.
std::string NameOf(const std::string& path);

}  // namespace tovrex
