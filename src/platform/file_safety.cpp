/*
 * Replaces whole files so that a reader finds either the old contents or the new, and checks what
 * a file is before reading it. New contents go into a randomly named temporary in the target's own
 * folder, are flushed and closed, then take the final name, after which the folder is flushed.
 * FileWriter and FileReader each own one descriptor in handle_, with -1 for closed. Failures come
 * back as a FileResult, mostly built from errno, which has to be read before another call can
 * change it.
 */
#include "platform/file_safety.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "common/file_errors.h"

namespace tovrex {
namespace {

FileResult Ok() { return {}; }

constexpr const char* kNotRegular = "not a regular file";
constexpr std::size_t kRandomLength = 12;
constexpr const char* kTemporaryEnd = ".tmp";

// Keeps the path and the reason apart from the finished detail text. A caller may then put another
// path in, as WriteFileReplacing does with the final name, while detail still names the file the
// call was made on.
FileResult Failure(int failureNumber, const std::string& operation, const std::string& path,
                   const std::string& reason) {
  FileResult r;
  r.ok = false;
  r.failureNumber = failureNumber;
  r.path = path;
  r.reason = reason;
  r.detail = operation + " " + path + ": " + reason;
  return r;
}

FileResult NotRegular(const std::string& operation, const std::string& path) {
  return Failure(FailBadFileMode, operation, path, kNotRegular);
}

// Must accept exactly what RandomPart makes: twelve characters from the same 62. Otherwise
// left-over temporaries would not be recognised.
bool IsRandomPart(std::string_view text) {
  if (text.size() != kRandomLength) return false;
  for (const char c : text) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

std::string RandomPart() {
  static constexpr char kAlphabet[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::random_device source;
  std::string part;
  while (part.size() < kRandomLength) {
    std::uint32_t bits = source();
    // Five letters from each 32 bits, without the bias of a modulo over 62.
    for (int i = 0; i < 5 && part.size() < kRandomLength; ++i, bits >>= 6) {
      // Six bits give 0 to 63; 62 and 63 are dropped. A draw may thus yield fewer than five
      // letters, and twelve letters take at least three draws.
      const std::uint32_t v = bits & 63;
      if (v < 62) part.push_back(kAlphabet[v]);
    }
  }
  return part;
}

// Reads errno before anything can change it; the description is built after.
FileResult LastFailure(const char* operation, const std::string& path) {
  const int error = errno;
  return FailureFromErrno(error, operation, path);
}
constexpr std::intptr_t kClosed = -1;

FileIdentity IdentityFromStat(const struct stat& st) {
  FileIdentity id;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.inode = static_cast<std::uint64_t>(st.st_ino);
  id.size = static_cast<std::int64_t>(st.st_size);
  // Nanoseconds since 1970 in one number: 2 seconds and 5 nanoseconds become 2000000005. Signed 64
  // bits hold this until the year 2262.
  id.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  id.regular = S_ISREG(st.st_mode);
  return id;
}

// Opens a new file exclusively: a name that is taken by anything, a link
// included, is EEXIST.
FileResult OpenNew(const std::string& path, std::intptr_t& handle) {
  int fd;
  do {
    // The process's umask takes its bits from 0666. On failure `handle` is left as it was, so a
    // closed writer stays closed.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    FileResult r = FailureFromErrno(error, "create", path);
    // Creating a file finds nothing only when its folder is missing.
    if (error == ENOENT) r.failureNumber = FailPathNotFound;
    return r;
  }
  handle = fd;
  return Ok();
}

}  // namespace

Error ErrorOf(const FileResult& result) {
  if (result.ok) return {};
  return FileError(result.failureNumber, result.path, result.reason);
}

std::string FileResult::Place() const {
  if (ok) return {};
  if (reason.empty()) return path;
  if (path.empty()) return reason;
  return path + ": " + reason;
}

FileResult FailureFromErrno(int error, const std::string& operation, const std::string& path) {
  return Failure(FailureNumberFromErrno(error), operation, path, std::strerror(error));
}

// The system reports a missing name and a missing folder on the way to it with the same error, so
// this cannot tell them apart.
bool IsMissingFile(const FileResult& result) {
  return !result.ok && result.failureNumber == FailFileNotFound;
}

// Never gives an empty text: "/a/b" gives "/a", "/b" gives "/", and "b" gives ".".
std::string FolderOf(const std::string& path) {
  const auto cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return path.substr(0, 1);
  return path.substr(0, cut);
}

std::string NameOf(const std::string& path) {
  const auto cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// ---- Temporary names

std::string TemporaryNameOf(const std::string& finalName) {
  // For "x.jpg" this may give ".x.jpg.a1B2c3D4e5F6.tmp". FinalNameOfTemporary takes the same
  // pattern apart, so the two must change together.
  return "." + finalName + "." + RandomPart() + kTemporaryEnd;
}

std::optional<std::string> FinalNameOfTemporary(const std::string& name) {
  const std::string_view end = kTemporaryEnd;
  // "." + at least one character + "." + random part + ".tmp"
  if (name.size() < 1 + 1 + 1 + kRandomLength + end.size() || name[0] != '.' ||
      !name.ends_with(end)) {
    return std::nullopt;
  }
  // The shortest name that gets here has 19 characters, such as ".a.a1B2c3D4e5F6.tmp". There
  // randomAt is 19 - 4 - 12 = 3, the dot before it is at 2, and the final name is the single
  // character from 1.
  const std::size_t randomAt = name.size() - end.size() - kRandomLength;
  if (name[randomAt - 1] != '.' ||
      !IsRandomPart(std::string_view(name).substr(randomAt, kRandomLength))) {
    return std::nullopt;
  }
  return name.substr(1, randomAt - 2);
}

// Goes by the name alone, so call it only while no writer is filling a temporary for `finalName`.
// A folder that cannot be listed counts as nothing removed, and so does a file that cannot be
// removed.
int RemoveTemporariesOf(const std::string& folder, const std::string& finalName,
                        const std::vector<std::string>& legacy) {
  std::vector<std::string> names;
  if (!ListFolder(folder, names)) return 0;
  int removed = 0;
  const std::string separator = folder.ends_with('/') ? "" : "/";
  for (const std::string& name : names) {
    const std::optional<std::string> of = FinalNameOfTemporary(name);
    bool ours = of && *of == finalName;
    // Legacy names are compared whole; no pattern is applied to them.
    for (const std::string& old : legacy) ours = ours || name == old;
    if (!ours) continue;
    const std::string path = folder + separator + name;
    FileIdentity id;
    if (!IdentityOf(path, id)) continue;
    // A folder of that name is not a file of ours; RemoveFile leaves it anyway.
    if (RemoveFile(path)) ++removed;
  }
  return removed;
}

// ---- FileWriter

FileWriter::~FileWriter() {
  // An error of this close is lost. Whoever needs to know that the bytes arrived calls Close
  // before the writer goes.
  if (IsOpen()) (void)Close();
}

bool FileWriter::IsOpen() const { return handle_ != kClosed; }

FileResult FileWriter::CreateNew(const std::string& path) {
  // A writer holds one file at a time; without this the earlier descriptor would stay open for
  // good.
  if (IsOpen()) (void)Close();
  path_ = path;
  return OpenNew(path, handle_);
}

FileResult FileWriter::CreateTemporary(const std::string& folder, const std::string& finalName) {
  const std::string separator = folder.ends_with('/') ? "" : "/";
  // A clash of twelve random characters is all but impossible; a few tries
  // cover it without ever taking a name that exists.
  FileResult r;
  for (int attempt = 0; attempt < 8; ++attempt) {
    r = CreateNew(folder + separator + TemporaryNameOf(finalName));
    // Only a taken name is worth another random part. Any other failure would meet the next name
    // too and is returned at once.
    if (r || r.failureNumber != FailFileAlreadyOpen) return r;
  }
  return r;
}

// Has three outcomes. Ok with `supported` true means the file is open; a failure with `supported`
// true is a real error; Ok with `supported` false means nothing is open and the caller has to take
// a named temporary instead.
FileResult FileWriter::CreateUnnamed(const std::string& folder, bool& supported) {
  if (IsOpen()) (void)Close();
  path_ = folder;
  supported = false;
#if defined(O_TMPFILE)
  int fd;
  do {
    fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    // Old systems take the flag for O_DIRECTORY; some file systems refuse it.
    if (error == EISDIR || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL) return Ok();
    supported = true;
    FileResult r = FailureFromErrno(error, "create in", folder);
    if (error == ENOENT) r.failureNumber = FailPathNotFound;
    return r;
  }
  // The file is named through its entry in /proc; without /proc it could
  // never be named.
  struct stat st {};
  // Looks only at whether the entry is there, since LinkAs will need it; lstat does not follow it
  // to the file.
  if (::lstat(("/proc/self/fd/" + std::to_string(fd)).c_str(), &st) != 0) {
    ::close(fd);
    return Ok();
  }
  supported = true;
  handle_ = fd;
  // Stands in messages only, until LinkAs sets the real path.
  path_ = folder + (folder.ends_with('/') ? "" : "/") + "(unnamed)";
  return Ok();
#else
  (void)folder;
  return Ok();
#endif
}

// Gives an unnamed file its name. A name that exists is an error here and is not replaced. The
// descriptor stays open, so the caller still has to close the writer.
FileResult FileWriter::LinkAs(const std::string& path) {
  if (!IsOpen()) return FailureFromErrno(EBADF, "name", path);
#if defined(O_TMPFILE)
  const std::string self = "/proc/self/fd/" + std::to_string(handle_);
  // The /proc entry is a link to the open file. AT_SYMLINK_FOLLOW makes the new name one for the
  // file itself, not for that link.
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    const int error = errno;
    FileResult r = FailureFromErrno(error, "name", path);
    if (error == ENOENT) r.failureNumber = FailPathNotFound;
    return r;
  }
  path_ = path;
  return Ok();
#else
  return FailureFromErrno(ENOTSUP, "name", path);
#endif
}

// Repeats until everything is taken, since one call may take less: of 10000 bytes with 4096
// written, the next round starts at byte 4096 with 5904 left. After a failure a part may already
// be in the file. Empty input succeeds without a call.
FileResult FileWriter::Write(std::string_view bytes) {
  if (!IsOpen()) return FailureFromErrno(EBADF, "write", path_);
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(static_cast<int>(handle_), p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastFailure("write", path_);
    }
    // No progress without an error would repeat forever, so it is reported as a full disk.
    if (n == 0) return FailureFromErrno(ENOSPC, "write", path_);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return Ok();
}

namespace {

// Counts the successful calls of FileWriter::Flush; FlushFolder does not add to it. Relaxed order
// is enough because no other data depends on the count.
std::atomic<std::uint64_t> filesFlushed{0};

}  // namespace

std::uint64_t FilesFlushed() { return filesFlushed.load(std::memory_order_relaxed); }

FileResult FileWriter::Flush() {
  if (!IsOpen()) return FailureFromErrno(EBADF, "flush", path_);
  const int fd = static_cast<int>(handle_);
#ifdef __APPLE__
  // fsync alone leaves the bytes in the drive's cache on this system.
  if (::fcntl(fd, F_FULLFSYNC) == 0) {
    filesFlushed.fetch_add(1, std::memory_order_relaxed);
    return Ok();
  }
#endif
  // On Apple systems this is reached only when the full flush was refused.
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return LastFailure("flush", path_);
  filesFlushed.fetch_add(1, std::memory_order_relaxed);
  return Ok();
}

// Sets the access and the modification time to the same whole second. Call it after the last
// Write, because writing moves the modification time again.
FileResult FileWriter::SetTimes(std::int64_t seconds) {
  if (!IsOpen()) return FailureFromErrno(EBADF, "date", path_);
  const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  if (::futimens(static_cast<int>(handle_), times) != 0) return LastFailure("date", path_);
  return Ok();
}

FileResult FileWriter::Close() {
  if (!IsOpen()) return Ok();
  const std::intptr_t h = handle_;
  // Cleared before the close, so that neither a second Close nor the destructor can close a number
  // the system has meanwhile given to another file.
  handle_ = kClosed;
  // A failed close is final on this system (the descriptor is gone); EINTR is
  // not retried for that reason.
  if (::close(static_cast<int>(h)) != 0 && errno != EINTR) return LastFailure("close", path_);
  return Ok();
}

FileIdentity FileWriter::Identity() const {
  FileIdentity id;
  struct stat st {};
  if (IsOpen() && ::fstat(static_cast<int>(handle_), &st) == 0) id = IdentityFromStat(st);
  return id;
}

void FileWriter::MatchPermissionsOf(const std::string& path) {
  struct stat st {};
  // Takes the mode only from a regular file at that very name, not through a link. When there is
  // none, the writer's file keeps the permissions it was created with.
  if (!IsOpen() || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  (void)::fchmod(static_cast<int>(handle_), st.st_mode & 07777);
}

void FileWriter::SetPermissions(int mode) {
  // The mask keeps the permission bits and drops a file type: 0100644 becomes 0644.
  if (IsOpen()) (void)::fchmod(static_cast<int>(handle_), static_cast<mode_t>(mode & 07777));
}

// ---- FileReader

FileReader::~FileReader() { (void)Close(); }

FileResult FileReader::Open(const std::string& path) {
  (void)Close();
  path_ = path;
  // A FIFO or a device is refused before it is opened (opening some of them
  // waits or has effects of its own), and once more on the open file, since
  // the name may have changed in between; without waiting for either.
  FileResult r = ProbeRegularFile(path);
  if (!r) return r;
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return LastFailure("open", path);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return NotRegular("open", path);
  }
  // Not waiting was wanted for the open alone; reads go back to the normal mode.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  handle_ = fd;
  return Ok();
}

// Accepts a file whose real place is inside `folder` and which is either named directly or, when
// reached by a link, owned by the effective user. It opens first and judges the open descriptor,
// so a name changed later does not change what was judged. On refusal the reader is closed.
FileResult FileReader::OpenWithin(const std::string& path, const std::string& folder) {
  FileResult r = Open(path);
  if (!r) return r;
  const int fd = static_cast<int>(handle_);
  struct stat opened {};
  struct stat named {};
  // The same device and inode by name and by descriptor mean that the last part of the path is no
  // link. Folders before it may still be links, hence the look at the real place below.
  const bool direct = ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
                      S_ISREG(named.st_mode) && named.st_dev == opened.st_dev &&
                      named.st_ino == opened.st_ino;
  // Where the open file is: its own path, whatever links led to it.
  bool inside = false;
  char real[4096];
  const ssize_t n =
      ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), real, sizeof real - 1);
  std::error_code error;
  const std::string base = std::filesystem::canonical(folder, error).string();
  if (n > 0 && !error) {
    const std::string where(real, static_cast<std::size_t>(n));
    // The character after the folder must be a slash: for "/out", the file "/out/a" is inside and
    // "/output/a" is not. canonical has resolved the links in the folder, so both texts are real
    // paths.
    inside = where.size() > base.size() + 1 && where.compare(0, base.size(), base) == 0 &&
             (base.ends_with('/') || where[base.size()] == '/');
  } else {
    // Without a way to tell where a link leads, only the name itself counts.
    inside = direct;
  }
  if (inside && (direct || opened.st_uid == ::geteuid())) return Ok();
  (void)Close();
  return Failure(
      FailNotOwnFile, "open", path,
      inside ? "a link to a file of another user" : "a link to a file outside the output folder");
}

// Makes a single read, which may bring less than `size`. Ok with `got` at 0 is the end of the
// file.
FileResult FileReader::Read(char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  if (handle_ == kClosed) return FailureFromErrno(EBADF, "read", path_);
  ssize_t n;
  do {
    n = ::read(static_cast<int>(handle_), buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return LastFailure("read", path_);
  got = static_cast<std::size_t>(n);
  return Ok();
}

FileResult FileReader::Close() {
  if (handle_ == kClosed) return Ok();
  const std::intptr_t h = handle_;
  handle_ = kClosed;
  ::close(static_cast<int>(h));
  return Ok();
}

// A longer file is cut at `limit` without a sign of it, so a caller who must notice asks for one
// byte more than it accepts. After a read error `contents` holds what came before.
FileResult ReadFileUpTo(const std::string& path, std::size_t limit, std::string& contents) {
  contents.clear();
  FileReader file;
  FileResult r = file.Open(path);
  if (!r) return r;
  char buffer[8192];
  while (contents.size() < limit) {
    std::size_t got = 0;
    // Keeps the last read from passing the limit: with 10000 the reads ask for at most 8192 and
    // then 1808 bytes.
    r = file.Read(buffer, std::min(sizeof buffer, limit - contents.size()), got);
    if (!r) return r;
    if (got == 0) break;
    contents.append(buffer, got);
  }
  return Ok();
}

// Stricter than ReadFileUpTo: the name may not be a link, and the file must belong to the
// effective user and be writable by nobody else.
FileResult ReadOwnFileUpTo(const std::string& path, std::size_t limit, std::string& contents) {
  contents.clear();
  // A device could act on being opened: anything but a file is refused first.
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0) return LastFailure("open", path);
  if (!S_ISREG(named.st_mode)) return NotRegular("open", path);
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // O_NOFOLLOW reports a link as ELOOP, which happens here when the name became one after lstat.
    if (errno == ELOOP) return NotRegular("open", path);
    return LastFailure("open", path);
  }
  struct stat st {};
  // Asked of the open file, since the name may lead elsewhere by now. The mask 022 is the write
  // right of group and others: 0644 passes, 0664 leaves 020 and is refused.
  const bool own = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                   (st.st_mode & 022) == 0;
  if (!own) {
    ::close(fd);
    return Failure(FailBadFileMode, "open", path, "not a file of this user's own");
  }
  char buffer[8192];
  while (contents.size() < limit) {
    ssize_t n;
    do {
      n = ::read(fd, buffer, std::min(sizeof buffer, limit - contents.size()));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      // Built before the close, which could change errno.
      const FileResult r = LastFailure("read", path);
      ::close(fd);
      return r;
    }
    if (n == 0) break;
    contents.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return Ok();
}

// ---- Names in a folder

FileResult IdentityOf(const std::string& path, FileIdentity& identity) {
  // Reset first, so that a failure leaves no values of an earlier file behind.
  identity = {};
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return LastFailure("look at", path);
  identity = IdentityFromStat(st);
  return Ok();
}

// Follows links, unlike IdentityOf and ProbeFile, which look at the link itself.
FileResult ProbeRegularFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return LastFailure("open", path);
  if (!S_ISREG(st.st_mode)) return NotRegular("open", path);
  return Ok();
}

FileResult RenameReplacing(const std::string& from, const std::string& to) {
  // The new name changes over in one step, which works only within one file system.
  if (::rename(from.c_str(), to.c_str()) != 0) {
    const int error = errno;
    FileResult r = FailureFromErrno(error, "rename " + from + " to", to);
    // The name that is missing is the one renamed.
    if (error == ENOENT) r.path = from;
    return r;
  }
  return Ok();
}

FileResult RenameNoReplace(const std::string& from, const std::string& to) {
  // link refuses a taken name where rename would replace it. Between the two calls the file has
  // both names, and the result does not depend on the old one going.
  if (::link(from.c_str(), to.c_str()) == 0) {
    (void)::unlink(from.c_str());
    return Ok();
  }
  int error = errno;
  // File systems without hard links may still rename without replacing.
  if (error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == EMLINK ||
      error == ENOSYS) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      return Ok();
    }
    error = errno;
    // Both mean that the kernel or the file system does not know the request. A taken name stays
    // EEXIST and reaches the caller as such.
    if (error == EINVAL || error == ENOSYS) error = ENOTSUP;
#else
    error = ENOTSUP;
#endif
  }
  return FailureFromErrno(error, "name " + from + " as", to);
}

// A new or changed name is an entry in its folder, and flushing the file alone need not bring that
// entry to the disk.
FileResult FlushFolder(const std::string& folder) {
  int fd;
  do {
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // A folder that may be written but not read cannot be flushed by us.
    if (errno == EACCES || errno == EPERM) return Ok();
    return LastFailure("flush folder", folder);
  }
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  // Saved before the close and used only when fsync failed. File systems that cannot flush a
  // folder count as done.
  const int error = errno;
  ::close(fd);
  if (rc != 0 && error != EINVAL && error != ENOTSUP && error != EOPNOTSUPP) {
    return FailureFromErrno(error, "flush folder", folder);
  }
  return Ok();
}

FileResult RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return LastFailure("remove", path);
  return Ok();
}

// A link that leads nowhere counts as there.
FileResult ProbeFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return LastFailure("look for", path);
  return Ok();
}

// Gives bare names without "." and "..", in no particular order. After an error midway `names`
// holds those read so far.
FileResult ListFolder(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  std::error_code error;
  std::filesystem::directory_iterator it(std::filesystem::path(folder), error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  if (error) return FailureFromErrno(error.value(), "list", folder);
  return Ok();
}

// ---- Replacing a whole file

namespace {

// Puts the written file `written` under `path` as `options` asks.
FileResult PutInPlace(const std::string& written, const std::string& path,
                      const ReplaceOptions& options) {
  if (!options.keepOtherFiles) return RenameReplacing(written, path);
  FileIdentity there;
  FileResult r = IdentityOf(path, there);
  // The look and the rename are two steps; a file that appears between them still makes this
  // rename fail instead of being replaced.
  if (IsMissingFile(r)) return RenameNoReplace(written, path);
  if (!r) return r;
  // Only an empty file is replaced: it holds nothing to lose.
  if (there.regular && there.size == 0) return RenameReplacing(written, path);
  r = FailureFromErrno(EEXIST, "write", path);
  r.reason = "the name is taken by another file";
  return r;
}

}  // namespace

// The old file stays untouched until the rename, so a failure before it costs only the temporary.
// `dated` may be null; it is written only when a time was asked for and the contents were written.
FileResult WriteFileReplacing(const std::string& path, std::string_view contents,
                              const ReplaceOptions& options, FileResult* dated) {
  FileWriter file;
  FileResult r = file.CreateTemporary(FolderOf(path), NameOf(path));
  if (!r) {
    r.path = path;
    return r;
  }
  const std::string temporary = file.Path();
  // Done while the temporary is still empty, so the contents are not under other permissions
  // first. Any other negative mode leaves what the creation gave.
  if (options.mode >= 0) {
    file.SetPermissions(options.mode);
  } else if (options.mode == ReplaceOptions::kMatchReplaced) {
    file.MatchPermissionsOf(path);
  }
  r = file.Write(contents);
  if (r && options.time) {
    // A date that cannot be set does not fail the write; it is told through `dated` alone.
    FileResult timed = file.SetTimes(*options.time);
    if (!timed) timed.path = path;
    if (dated != nullptr) *dated = timed;
  }
  if (r) r = file.Flush();
  FileResult closed = file.Close();
  // The file is closed after a failure too, but the first error is the one kept. A failed close
  // stops the rename.
  if (r) r = closed;
  if (r) r = PutInPlace(temporary, path, options);
  if (!r) {
    (void)RemoveFile(temporary);
    r.path = path;
    return r;
  }
  // A failure from here comes when the new file already has its name.
  return FlushFolder(FolderOf(path));
}

}  // namespace tovrex
