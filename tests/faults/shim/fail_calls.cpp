// A library that the fault tests preload into tovrex-cli to make one system
// call on one file fail, whatever else the program opens meanwhile (the
// serial port's lock file, for one, is opened as often as others hold it).
//
//   TOVREX_FAIL_CALL     open, write, fsync or rename (rename, renameat2 and
//                        link, by the name they rename or link)
//   TOVREX_FAIL_PATTERN  an extended regular expression a file's path must
//                        match (for write and fsync, the path of the open file)
//   TOVREX_FAIL_WHEN     which of those calls fails, from 1
//   TOVREX_FAIL_ERRNO    the error it fails with
//
// Only that one call fails; the others go to the system as they are.
#include <dlfcn.h>
#include <fcntl.h>
#include <regex.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Rule {
  bool ready = false;
  std::string call;
  regex_t pattern{};
  int when = 0;
  int error = 0;
};

const Rule& TheRule() {
  static const Rule rule = [] {
    Rule r;
    const char* call = std::getenv("TOVREX_FAIL_CALL");
    const char* pattern = std::getenv("TOVREX_FAIL_PATTERN");
    const char* when = std::getenv("TOVREX_FAIL_WHEN");
    const char* error = std::getenv("TOVREX_FAIL_ERRNO");
    if (call == nullptr || pattern == nullptr || when == nullptr || error == nullptr) return r;
    if (::regcomp(&r.pattern, pattern, REG_EXTENDED | REG_NOSUB) != 0) return r;
    r.call = call;
    r.when = std::atoi(when);
    r.error = std::atoi(error);
    r.ready = r.when > 0 && r.error > 0;
    return r;
  }();
  return rule;
}

std::atomic<int> matches{0};

// Whether this call of `call` on `path` is the one to fail.
bool Strike(const char* call, const char* path) {
  const Rule& rule = TheRule();
  if (!rule.ready || path == nullptr || rule.call != call) return false;
  if (::regexec(&rule.pattern, path, 0, nullptr, 0) != 0) return false;
  return ++matches == rule.when;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool OpensWithMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

// `open` or `open64` of the system, unless this is the call to fail.
int OpenOrFail(const char* name, const char* path, int flags, mode_t mode) {
  if (Strike("open", path)) {
    errno = TheRule().error;
    return -1;
  }
  using Open = int (*)(const char*, int, ...);
  static const Open open = Next<Open>("open");
  static const Open open64 = Next<Open>("open64");
  return (std::strcmp(name, "open") == 0 ? open : open64)(path, flags, mode);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (OpensWithMode(flags)) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  return OpenOrFail("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (OpensWithMode(flags)) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  return OpenOrFail("open64", path, flags, mode);
}

// Whether this call of `call` on the open file `fd` is the one to fail.
bool StrikeOpenFile(const char* call, int fd) {
  if (!TheRule().ready || TheRule().call != call) return false;
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  return Strike(call, path);
}

int fsync(int fd) {
  if (StrikeOpenFile("fsync", fd)) {
    errno = TheRule().error;
    return -1;
  }
  static const auto next = Next<int (*)(int)>("fsync");
  return next(fd);
}

ssize_t write(int fd, const void* bytes, size_t size) {
  if (StrikeOpenFile("write", fd)) {
    errno = TheRule().error;
    return -1;
  }
  static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  return next(fd, bytes, size);
}

int rename(const char* from, const char* to) {
  if (Strike("rename", from)) {
    errno = TheRule().error;
    return -1;
  }
  static const auto next = Next<int (*)(const char*, const char*)>("rename");
  return next(from, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  if (Strike("rename", from)) {
    errno = TheRule().error;
    return -1;
  }
  static const auto next = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return next(fromFolder, from, toFolder, to, flags);
}

int link(const char* from, const char* to) {
  if (Strike("rename", from)) {
    errno = TheRule().error;
    return -1;
  }
  static const auto next = Next<int (*)(const char*, const char*)>("link");
  return next(from, to);
}

}  // extern "C"
