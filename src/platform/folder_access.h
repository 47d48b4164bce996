#pragma once
// What a folder path names, and whether new files can be made in it.

#include <string>

namespace tovrex {

enum class FolderKind { Folder, Missing, Other };

// A folder (also through a symbolic link), nothing at all, or something else.
FolderKind FolderState(const std::string& path);

// New files can be made in the folder by this user.
bool FolderWritable(const std::string& folder);

}  // namespace tovrex
