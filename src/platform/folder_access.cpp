#include "platform/folder_access.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tovrex {

FolderKind FolderState(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? FolderKind::Missing : FolderKind::Other;
  }
  return S_ISDIR(st.st_mode) ? FolderKind::Folder : FolderKind::Other;
}

bool FolderWritable(const std::string& folder) {
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace tovrex
