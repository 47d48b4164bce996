/*
 * Turns a device argument into a path and checks by file type and device number what the path
 * leads to. ResolveDevicePath only works on the name, CheckSerialDevice refuses what cannot be a
 * serial line, and DeviceOwnerGroup tells whose group could open it.
 */
#include "platform/device_path.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace tovrex {

namespace {

// /dev/tty: whatever terminal the process is attached to.
constexpr unsigned kTtyMajor = 5;
constexpr unsigned kTtyMinor = 0;

// Doubles the buffer from 4096 bytes while the path does not fit. Past 1 MiB, or on another error,
// the answer is ".", which leaves the caller's path relative.
std::string CurrentFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
    if (errno != ERANGE || buffer.size() > (1u << 20)) return ".";
    buffer.resize(buffer.size() * 2);
  }
}

bool IsProgramTerminal(dev_t device) {
  if (::major(device) == kTtyMajor && ::minor(device) == kTtyMinor) return true;
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat own {};
    // Compares device numbers, not names, so the terminal is recognised under any path. A standard
    // stream redirected to a file is passed over.
    if (::isatty(fd) == 1 && ::fstat(fd, &own) == 0 && S_ISCHR(own.st_mode) &&
        own.st_rdev == device) {
      return true;
    }
  }
  return false;
}

const char* KindOf(mode_t mode) {
  if (S_ISREG(mode)) return "regular file";
  if (S_ISDIR(mode)) return "folder";
  if (S_ISFIFO(mode)) return "pipe";
  if (S_ISSOCK(mode)) return "socket";
  if (S_ISBLK(mode)) return "block device";
  return "file";
}

}  // namespace

std::string ResolveDevicePath(const std::string& given) {
  if (given.empty() || given.front() == '/') return given;
  if (given.find('/') == std::string::npos) {
    struct stat here {};
    // lstat also finds a link that leads nowhere, so such a link in the current folder still wins
    // over /dev.
    if (::lstat(given.c_str(), &here) != 0) return "/dev/" + given;
  }
  return (std::filesystem::path(CurrentFolder()) / given).string();
}

DeviceCheck CheckSerialDevice(const std::string& path) {
  DeviceCheck check;
  struct stat info {};
  // Links are followed: a link to a serial device is one.
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return check;
  if (!S_ISCHR(info.st_mode)) {
    check.refusal = DeviceRefusal::NotCharacterDevice;
    check.kind = KindOf(info.st_mode);
  } else if (IsProgramTerminal(info.st_rdev)) {
    check.refusal = DeviceRefusal::ProgramTerminal;
  }
  return check;
}

std::optional<DeviceGroup> DeviceOwnerGroup(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  DeviceGroup group;
  group.name = std::to_string(info.st_gid);
  std::vector<char> buffer(16384);
  struct group entry {};
  struct group* found = nullptr;
  // A group without an entry gives 0 with a null result, so both are checked; the number set above
  // then stays.
  if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->gr_name != nullptr) {
    group.name = found->gr_name;
  }
  group.mayReadWrite = (info.st_mode & S_IRGRP) != 0 && (info.st_mode & S_IWGRP) != 0;
  return group;
}

}  // namespace tovrex
