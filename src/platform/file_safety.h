#pragma once
// Files that must not be lost. A file that replaces another is written beside
// it, flushed to disk and renamed over it, and the folder is flushed after the
// rename, so a crash at any moment leaves the old or the new content whole.
// Failures carry the failure numbers of common/file_errors.h.
//
// The building blocks (create, write, flush, rename, remove) are here as well,
// for the callers that need more than one file in one step (the index page).
// Paths are UTF-8. Every call retries interrupted system calls itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovrex {

struct FileResult {
  bool ok = true;
  int failureNumber = 0;  // 0 when ok
  std::string detail;     // the system's description of the failure
  explicit operator bool() const { return ok; }
};

// A failure with the failure number of the system error `error` (an errno
// value), described as "what: system text".
FileResult FailureFromErrno(int error, const std::string& what);

// Whether the failure says that the file (or its folder) does not exist.
bool IsMissingFile(const FileResult& result);

// Replaces (or creates) `path` with `contents` through a file written beside it
// and renamed over it after a flush. The replaced file's permissions are kept.
// On failure `path` is unchanged and nothing is left beside it.
FileResult WriteFileReplacing(const std::string& path, std::string_view contents);

// The file written beside `path` by WriteFileReplacing.
std::string ReplacementPathOf(const std::string& path);

enum class CreateMode {
  Replace,  // create, or empty a file of that name
  NewOnly,  // fail with FailFileAlreadyOpen when the name is taken
};

// A file open for writing. Closed (without a flush) when destroyed.
class FileWriter {
 public:
  FileWriter() = default;
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  FileResult Create(const std::string& path, CreateMode mode);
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
  FileResult Close();
  bool IsOpen() const;
  // Gives the file the permission bits of `path` where the system has them;
  // does nothing when `path` cannot be read.
  void MatchPermissionsOf(const std::string& path);

 private:
  std::intptr_t handle_ = -1;
  std::string path_;
};

// A file open for reading.
class FileReader {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  FileResult Open(const std::string& path);
  // Reads up to `size` bytes; `got` is 0 at the end of the file.
  FileResult Read(char* buffer, std::size_t size, std::size_t& got);
  FileResult Close();

 private:
  std::intptr_t handle_ = -1;
  std::string path_;
};

// Renames `from` to `to`, replacing a file `to` in one step.
FileResult RenameReplacing(const std::string& from, const std::string& to);

// Puts the folder's entries (names created, renamed, removed) on the disk. A
// file system or a system that cannot flush a folder is not a failure.
FileResult FlushFolder(const std::string& folder);

// Removes the file; a missing file is a failure with FailFileNotFound.
FileResult RemoveFile(const std::string& path);

// ok when `path` exists, FailFileNotFound when it does not, another failure
// when the system cannot tell.
FileResult ProbeFile(const std::string& path);

// The folder part of `path` ("." when it has none).
std::string FolderOf(const std::string& path);

}  // namespace tovrex
