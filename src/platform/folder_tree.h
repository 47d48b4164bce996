#pragma once
// A walk through a folder and its subfolders for the files of some kinds,
// and folders made for output inside it.
//
// The walk never leaves the folder: a symbolic link (to a file or a folder)
// is never followed, a FIFO or device is never opened, and hidden entries
// (names that begin with ".") are left out, folders and files alike. It goes
// a given number of levels below the top folder, no further, and visits the
// entries of each folder in byte order of their names, so that two walks of
// the same folder see the same files in the same order.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "platform/file_safety.h"

namespace tovrex {

// A regular file met on the walk, open for reading while the visitor runs.
class TreeFile {
 public:
  TreeFile(std::string relativePath, std::int64_t size, std::int64_t modified, std::intptr_t handle)
      : relativePath_(std::move(relativePath)), size_(size), modified_(modified), handle_(handle) {}

  // The path below the top folder, parts joined by "/" ("2024/75NE07K.jpg").
  const std::string& RelativePath() const { return relativePath_; }
  std::int64_t Size() const { return size_; }
  // The last change of its contents, in nanoseconds since 1970.
  std::int64_t Modified() const { return modified_; }
  // Up to `length` bytes from `offset`: fewer at the end of the file; a
  // failure to read gives false and what was read before it.
  bool Read(std::int64_t offset, std::size_t length, Bytes& bytes) const;

 private:
  std::string relativePath_;
  std::int64_t size_;
  std::int64_t modified_;
  std::intptr_t handle_;
};

struct TreeWalk {
  // Levels of subfolders below the top folder that are looked into.
  int depth = 3;
  // Names ending in one of these (".jpg"; letter case not compared).
  std::span<const std::string_view> extensions;
  // Every regular file, whatever its name ends in.
  bool everyFile = false;
  // Subfolders not looked into (the walk's own output), by their path below
  // the top folder; none when empty.
  std::function<bool(const std::string& folder)> leaveOut;
};

// Calls `visit` for every regular file of the walk until it returns false.
// The files of a folder are opened a group at a time and their first blocks
// asked of the disk together before the first of them is visited.
// A subfolder or file that cannot be opened is passed over and its relative
// path added to `unreadable` (when given). The top folder missing or
// unreadable is the failure.
FileResult WalkFolderTree(const std::string& top, const TreeWalk& walk,
                          const std::function<bool(const TreeFile&)>& visit,
                          std::vector<std::string>* unreadable = nullptr);

// Makes the folder `path` when it is not there; ok when it is a folder
// already. Anything else under its name, a symbolic link to a folder too, is
// a failure (bad file mode): nothing is ever written through a link.
FileResult MakeRealFolder(const std::string& path);

// Makes the folders of `relative` ("1997/05", parts joined by "/") below the
// folder `top`, each level with MakeRealFolder: a part that is a link, or
// anything but a folder, is a failure naming it. An empty `relative` is `top`
// itself, which must be there.
FileResult MakeRealFolders(const std::string& top, const std::string& relative);

// As MakeRealFolders, but nothing is made: a part that is not there is the
// failure "path not found".
FileResult FindRealFolders(const std::string& top, const std::string& relative);

}  // namespace tovrex
