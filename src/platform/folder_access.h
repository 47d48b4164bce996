#pragma once
// What a folder path names, and whether new files can be made in it.

#include <string>

namespace tovrex {

enum class FolderKind { Folder, Missing, Other };

// A folder (also through a symbolic link), nothing at all, or something else.
FolderKind FolderState(const std::string& path);

// New files can be made in the folder by this user.
bool FolderWritable(const std::string& folder);
// Why new files cannot be made in the folder, as the system says it
// ("Read-only file system"); empty when they can.
std::string FolderWriteProblem(const std::string& folder);
// What is at `path`, through links: "regular file", "pipe", "socket", "block
// device" or "file" (anything else); "folder" for a folder.
std::string KindAtPath(const std::string& path);

// 0 when `path` is a folder whose entries can be read, else its failure
// number (path not found for a missing path or one that is no folder).
int FolderListingFailure(const std::string& path);

// A handle that becomes readable ("exceptional") whenever a file system is
// mounted or unmounted, for a watcher of the drive list; -1 where the system
// offers none. CloseMountWatch gives it back.
int OpenMountWatch();
void CloseMountWatch(int handle);

}  // namespace tovrex
