/*
 * Asks the system afresh on each call what a path names and what this user may do there, keeping
 * nothing between calls, so an answer can be outdated by the time it is used.
 */
#include "platform/folder_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_errors.h"

namespace tovrex {

FolderKind FolderState(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // ENOTDIR means a parent in the path is no folder, so nothing can exist there; a permission
    // failure gives Other, not Missing.
    return errno == ENOENT || errno == ENOTDIR ? FolderKind::Missing : FolderKind::Other;
  }
  return S_ISDIR(st.st_mode) ? FolderKind::Folder : FolderKind::Other;
}

bool FolderWritable(const std::string& folder) {
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string FolderWriteProblem(const std::string& folder) {
  if (::access(folder.c_str(), W_OK | X_OK) == 0) return {};
  return std::strerror(errno);
}

std::string KindAtPath(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "file";
  if (S_ISDIR(st.st_mode)) return "folder";
  if (S_ISREG(st.st_mode)) return "regular file";
  if (S_ISFIFO(st.st_mode)) return "pipe";
  if (S_ISSOCK(st.st_mode)) return "socket";
  if (S_ISBLK(st.st_mode)) return "block device";
  return "file";
}

int FolderListingFailure(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? FailPathNotFound : FailureNumberFromErrno(errno);
  }
  // Checked before opendir, so a plain file gives path not found and not the number for ENOTDIR.
  if (!S_ISDIR(info.st_mode)) return FailPathNotFound;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return FailureNumberFromErrno(errno);
  ::closedir(dir);
  return 0;
}

int OpenMountWatch() { return ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC); }

void CloseMountWatch(int handle) {
  // A failed open gave -1, which is skipped here.
  if (handle >= 0) ::close(handle);
}

}  // namespace tovrex
