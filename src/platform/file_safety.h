#pragma once
// Files that must not be lost. A file that replaces another is written beside
// it, flushed to disk and renamed over it, and the folder is flushed after the
// rename, so a crash at any moment leaves the old or the new content whole.
// Failures carry the failure numbers of common/file_errors.h.

#include <string>
#include <string_view>

namespace tovrex {

struct FileResult {
  bool ok = true;
  int failureNumber = 0;  // 0 when ok
  std::string detail;     // the system's description of the failure
  explicit operator bool() const { return ok; }
};

// Replaces (or creates) `path` with `contents` through a file written beside it
// and renamed over it after a flush.
FileResult WriteFileReplacing(const std::string& path, std::string_view contents);

}  // namespace tovrex
