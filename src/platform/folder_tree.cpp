/*
 * Walks a folder tree depth first and makes or checks chains of folders. WalkFolderTree hands the
 * opened top folder to a Walker, whose Folder lists and sorts the entries and calls itself for
 * subfolders. All levels share one batch of open files, emptied before each descent and at the end
 * of each folder, which keeps the visiting order. MakeRealFolders and FindRealFolders share one
 * loop over the parts of a path and differ only in the step run on each.
 */
#include "platform/folder_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "common/file_errors.h"
#include "common/paths.h"
#include "platform/folder_scan.h"

namespace tovrex {
namespace {

// Opens `name` relative to an open folder, so renaming a folder above cannot lead it elsewhere.
// Callers tell a link from other failures by errno, so nothing may run between this call and that
// test.
int OpenAt(int dirFd, const char* name, int flags) {
  int fd;
  do {
    fd = ::openat(dirFd, name, flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A copy of what the walk needs from a dirent, which a later readdir may overwrite.
struct Entry {
  std::string name;
  unsigned char type;
};

// Files opened at a time, and how much of each is asked for ahead.
constexpr std::size_t kBatch = 128;
constexpr off_t kReadAhead = 4096;

// Keeps references to `walk` and `visit`, so both must outlive it.
class Walker {
 public:
  Walker(const TreeWalk& walk, const std::function<bool(const TreeFile&)>& visit,
         std::vector<std::string>* unreadable)
      : walk_(walk), visit_(visit), unreadable_(unreadable) {}

  // Walks the open folder `dirFd` (taken over and closed); false once the
  // visitor asked to stop.
  bool Folder(int dirFd, const std::string& prefix, int level, FileResult* failure) {
    // On success the stream owns `dirFd` and closedir closes it; only the failure path may close
    // it directly.
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
      // Saved first, since close may change errno.
      const int error = errno;
      ::close(dirFd);
      if (failure != nullptr) *failure = FailureFromErrno(error, "read folder", prefix);
      Unreadable(prefix);
      // True although nothing was read: false is kept for a visitor that stops, and the walk goes
      // on with the next entry.
      return true;
    }
    std::vector<Entry> entries;
    for (;;) {
      // readdir gives null both at the end and on an error; only an errno cleared beforehand tells
      // them apart. After an error the entries read so far are still walked.
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        if (errno != 0) {
          if (failure != nullptr) *failure = FailureFromErrno(errno, "read folder", prefix);
          Unreadable(prefix);
        }
        break;
      }
      // Hidden entries, "." and ".." among them, are left out.
      if (entry->d_name[0] == '.') continue;
      entries.push_back({entry->d_name, entry->d_type});
    }
    // Byte order puts "10.jpg" before "9.jpg" and "B" before "a". Files and subfolders are sorted
    // as one list.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    const int fd = ::dirfd(dir);
    bool goOn = true;
    for (const Entry& entry : entries) {
      unsigned char type = entry.type;
      if (type == DT_UNKNOWN) {
        struct stat st {};
        if (::fstatat(fd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // DT_LNK stands for everything else here, FIFOs and devices too: neither branch below
        // takes it.
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
      }
      const std::string path = (std::filesystem::path(prefix) / entry.name).string();
      if (type == DT_DIR) {
        // `level` is that of the folder being listed, 0 for the top. With depth 3, "a/b/c" is
        // entered from level 2, but "a/b/c/d" is met at level 3 and passed over.
        if (level >= walk_.depth || (walk_.leaveOut && walk_.leaveOut(path))) continue;
        // The files before it are visited first: the order stays the names'.
        goOn = VisitBatch();
        if (!goOn) break;
        const int sub = OpenAt(fd, entry.name.c_str(), O_RDONLY | O_DIRECTORY);
        if (sub < 0) {
          // Replaced by a link since it was listed, or not ours to read.
          if (errno != ELOOP && errno != ENOTDIR) Unreadable(path);
          continue;
        }
        // The call takes over `sub`. The null `failure` means an unreadable subfolder is only
        // noted, never the result of the walk.
        goOn = Folder(sub, path, level + 1, nullptr);
      } else if (type == DT_REG &&
                 (walk_.everyFile || NameEndsWithAny(entry.name, walk_.extensions))) {
        Open(fd, entry.name, path);
        if (batch_.size() == kBatch) goOn = VisitBatch();
      }
      if (!goOn) break;
    }
    // Files after the last subfolder are still waiting. They must go before the return, as the
    // caller adds its own next files to the same batch.
    if (goOn) goOn = VisitBatch();
    CloseBatch();
    ::closedir(dir);
    return goOn;
  }

  ~Walker() { CloseBatch(); }

 private:
  struct OpenFile {
    std::string path;
    int fd;
    std::int64_t size;
    std::int64_t modified;
  };

  // Adds a file to the batch. Type, size and time come from the open descriptor, so they belong to
  // the file that will be read even if the name has changed hands.
  void Open(int dirFd, const std::string& name, const std::string& path) {
    // O_NONBLOCK: an entry replaced by a FIFO since it was listed opens
    // without waiting, and is then refused as no regular file.
    const int fd = OpenAt(dirFd, name.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
      if (errno != ELOOP) Unreadable(path);
      return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return;
    }
    // Whole seconds scaled to nanoseconds plus the rest: 2 s and 5 ns give 2000000005.
    const std::int64_t modified =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    batch_.push_back({path, fd, static_cast<std::int64_t>(st.st_size), modified});
  }

  // The files opened so far, their first blocks asked of the disk together
  // (one round trip for the group where the disk has not cached them), then
  // visited in order; false once the visitor asked to stop.
  bool VisitBatch() {
    // A loop of its own, so that all requests are out before the first visitor reads. It is only
    // advice, so the result is ignored.
    for (const OpenFile& file : batch_)
      ::posix_fadvise(file.fd, 0, kReadAhead, POSIX_FADV_WILLNEED);
    bool goOn = true;
    for (OpenFile& file : batch_) {
      // After a stop the loop still runs on to close the remaining files. The handle is valid only
      // during the visit.
      if (goOn) goOn = visit_(TreeFile(std::move(file.path), file.size, file.modified, file.fd));
      ::close(file.fd);
    }
    batch_.clear();
    return goOn;
  }

  // Closes without visiting; clearing the batch keeps a descriptor from being closed twice.
  void CloseBatch() {
    for (const OpenFile& file : batch_) ::close(file.fd);
    batch_.clear();
  }

  void Unreadable(const std::string& path) {
    if (unreadable_ != nullptr) unreadable_->push_back(path);
  }

  const TreeWalk& walk_;
  const std::function<bool(const TreeFile&)>& visit_;
  std::vector<std::string>* unreadable_;
  std::vector<OpenFile> batch_;  // of the folder being walked
};

}  // namespace

// Reads at explicit offsets, so calls may come in any order. A short read is continued: 60 of 100
// bytes got means 40 more are asked for at offset + 60. The end of the file is no failure: true
// with fewer bytes.
bool TreeFile::Read(std::int64_t offset, std::size_t length, Bytes& bytes) const {
  bytes.resize(length);
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n = ::pread(static_cast<int>(handle_), bytes.data() + got, length - got,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      bytes.resize(got);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return true;
}

FileResult WalkFolderTree(const std::string& top, const TreeWalk& walk,
                          const std::function<bool(const TreeFile&)>& visit,
                          std::vector<std::string>* unreadable) {
  int fd;
  do {
    // Without O_NOFOLLOW, unlike OpenAt: the top folder itself may be given as a link.
    fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    FileResult r = FailureFromErrno(error, "read folder", top);
    if (error == ENOENT || error == ENOTDIR) r.failureNumber = FailPathNotFound;
    return r;
  }
  FileResult result;
  // The returned bool is dropped, because a visitor that stops the walk is no failure.
  Walker(walk, visit, unreadable).Folder(fd, "", 0, &result);
  // The failure was built with the empty prefix of the top level, so its path and text are filled
  // in here.
  if (!result) {
    result.path = top;
    result.detail = "read folder " + top + ": " + result.reason;
  }
  return result;
}

// Tries to make the folder first and looks only after EEXIST, which leaves no gap between a check
// and the making. lstat does not follow, so a link to a folder is not taken for one.
FileResult MakeRealFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  const int error = errno;
  if (error != EEXIST) {
    FileResult r = FailureFromErrno(error, "make folder", path);
    if (error == ENOENT) r.failureNumber = FailPathNotFound;
    return r;
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return FailureFromErrno(errno, "make folder", path);
  if (S_ISDIR(st.st_mode)) return {};
  FileResult r = FailureFromErrno(ENOTDIR, "make folder", path);
  r.failureNumber = FailBadFileMode;
  r.reason = S_ISLNK(st.st_mode) ? "a symbolic link, not a folder" : "not a folder";
  r.detail = "make folder " + path + ": " + r.reason;
  return r;
}

namespace {

// Each level of `relative` below `top` in turn, `step` given its whole path.
FileResult EachLevel(const std::string& top, const std::string& relative,
                     const std::function<FileResult(const std::string&)>& step) {
  // For "1997/05" the step gets the path of "1997" below `top`, then that of "1997/05"; `top`
  // itself is never passed to it.
  std::string path = top;
  std::size_t start = 0;
  while (start < relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    path = JoinPath(path, relative.substr(start, end - start));
    // Stops at the first failure; levels already made stay.
    const FileResult r = step(path);
    if (!r) return r;
    start = end + 1;
  }
  return {};
}

FileResult RealFolderThere(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    const int error = errno;
    FileResult r = FailureFromErrno(error, "find folder", path);
    if (error == ENOENT) r.failureNumber = FailPathNotFound;
    return r;
  }
  if (S_ISDIR(st.st_mode)) return {};
  FileResult r = FailureFromErrno(ENOTDIR, "find folder", path);
  r.failureNumber = FailBadFileMode;
  r.reason = S_ISLNK(st.st_mode) ? "a symbolic link, not a folder" : "not a folder";
  r.detail = "find folder " + path + ": " + r.reason;
  return r;
}

}  // namespace

FileResult MakeRealFolders(const std::string& top, const std::string& relative) {
  return EachLevel(top, relative, MakeRealFolder);
}

FileResult FindRealFolders(const std::string& top, const std::string& relative) {
  return EachLevel(top, relative, RealFolderThere);
}

}  // namespace tovrex
