#include "platform/port_holders.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

namespace tovrex {
namespace {

namespace fs = std::filesystem;

bool AllDigits(std::string_view text) {
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int NumberOf(std::string_view text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// "08:01:12345": the major and minor number of a file system (hexadecimal)
// and an inode number.
bool ParseFileId(const std::string& text, unsigned& major, unsigned& minor,
                 unsigned long long& inode) {
  const std::size_t first = text.find(':');
  const std::size_t second = text.find(':', first == std::string::npos ? 0 : first + 1);
  if (first == std::string::npos || second == std::string::npos) return false;
  const char* begin = text.data();
  return std::from_chars(begin, begin + first, major, 16).ec == std::errc() &&
         std::from_chars(begin + first + 1, begin + second, minor, 16).ec == std::errc() &&
         std::from_chars(begin + second + 1, begin + text.size(), inode).ec == std::errc();
}

void AddHolder(std::vector<PortHolder>& holders, int pid, const std::string& proc) {
  for (const PortHolder& h : holders) {
    if (h.pid == pid) return;
  }
  holders.push_back({pid, ProgramName(pid, proc)});
}

bool ProcessExists(int pid, const std::string& proc) {
  std::error_code error;
  return fs::exists(fs::path(proc) / std::to_string(pid), error);
}

// When the process started, in seconds since the epoch, from the system's
// boot time and the process's start in clock ticks after it; nothing when
// either cannot be read.
std::optional<long long> ProcessStart(int pid, const std::string& proc) {
  long long boot = -1;
  {
    std::ifstream in(fs::path(proc) / "stat");
    std::string word;
    while (in >> word) {
      if (word == "btime") {
        in >> boot;
        break;
      }
    }
  }
  if (boot < 0) return std::nullopt;
  std::ifstream in(fs::path(proc) / std::to_string(pid) / "stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // The program's name is in parentheses and may hold spaces: the fields
  // after it start with the state (field 3); the start time is field 22.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  for (int i = 3; i < 22 && fields >> field; ++i) {
  }
  unsigned long long ticks = 0;
  if (!(fields >> ticks)) return std::nullopt;
  const long perSecond = ::sysconf(_SC_CLK_TCK);
  if (perSecond <= 0) return std::nullopt;
  return boot + static_cast<long long>(ticks / static_cast<unsigned long long>(perSecond));
}

// A lock file whose process number now belongs to a process started after the
// file was written is left from a program that has ended (the number was given
// again): it holds nothing.
bool StartedAfterTheFile(int pid, const fs::path& file, const std::string& proc) {
  struct stat written {};
  if (::stat(file.c_str(), &written) != 0) return false;
  const std::optional<long long> start = ProcessStart(pid, proc);
  // A second for the rounding of the start to whole seconds.
  return start && *start > static_cast<long long>(written.st_mtim.tv_sec) + 1;
}

}  // namespace

std::string ProgramName(int pid, const std::string& proc) {
  std::ifstream in(fs::path(proc) / std::to_string(pid) / "comm");
  std::string name;
  std::getline(in, name);
  return name;
}

std::vector<PortHolder> LockHolders(const std::string& device, const std::string& proc) {
  std::vector<PortHolder> holders;
  struct stat file {};
  if (::stat(device.c_str(), &file) != 0) return holders;
  // "1: FLOCK  ADVISORY  WRITE 1234 00:05:87 0 EOF"; waiters carry "->".
  std::ifstream in(fs::path(proc) / "locks");
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) {
      if (word != "->") w.push_back(word);
    }
    if (w.size() < 6 || w[1] != "FLOCK" || line.find("->") != std::string::npos) continue;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    if (!AllDigits(w[4]) || !ParseFileId(w[5], major, minor, inode)) continue;
    if (major == ::major(file.st_dev) && minor == ::minor(file.st_dev) && inode == file.st_ino) {
      AddHolder(holders, NumberOf(w[4]), proc);
    }
  }
  return holders;
}

std::vector<PortHolder> OpenHolders(const std::string& device, const std::string& proc) {
  std::vector<PortHolder> holders;
  struct stat wanted {};
  if (::stat(device.c_str(), &wanted) != 0) return holders;
  std::set<int> pids;
  std::error_code error;
  for (const fs::directory_entry& process : fs::directory_iterator(proc, error)) {
    const std::string name = process.path().filename().string();
    if (!AllDigits(name)) continue;
    std::error_code ignored;
    for (const fs::directory_entry& fd : fs::directory_iterator(process.path() / "fd", ignored)) {
      struct stat open {};
      if (::stat(fd.path().c_str(), &open) != 0) continue;
      const bool same = S_ISCHR(wanted.st_mode)
                            ? S_ISCHR(open.st_mode) && open.st_rdev == wanted.st_rdev
                            : open.st_dev == wanted.st_dev && open.st_ino == wanted.st_ino;
      if (same) {
        pids.insert(NumberOf(name));
        break;
      }
    }
  }
  for (int pid : pids) AddHolder(holders, pid, proc);
  return holders;
}

std::vector<std::string> SerialLockFolders() {
  return {"/run/lock", "/var/lock", "/var/spool/locks", "/var/spool/uucp", "/etc/locks", "/tmp"};
}

std::string SerialLockFileName(const std::string& device) {
  std::error_code error;
  fs::path real = fs::canonical(device, error);
  if (error) real = device;
  std::string name = real.string();
  if (name.rfind("/dev/", 0) == 0) {
    name = name.substr(5);
  } else {
    name = real.filename().string();
  }
  std::replace(name.begin(), name.end(), '/', '_');
  return "LCK.." + name;
}

std::optional<LockFileHolder> LiveLockFileHolder(const std::string& device,
                                                 const std::vector<std::string>& folders,
                                                 const std::string& proc) {
  const std::string name = SerialLockFileName(device);
  std::set<std::string> seen;
  for (const std::string& folder : folders) {
    std::error_code error;
    fs::path real = fs::canonical(folder, error);
    if (error || !seen.insert(real.string()).second) continue;
    const fs::path file = real / name;
    std::ifstream in(file, std::ios::binary);
    if (!in) continue;
    char bytes[64] = {};
    in.read(bytes, sizeof bytes - 1);
    const std::size_t size = static_cast<std::size_t>(in.gcount());
    int pid = 0;
    // Ten digits and a line end (the usual form), the first line of a longer
    // text, or the old four-byte binary form.
    const std::string text(bytes, size);
    std::string first;
    std::istringstream(text) >> first;
    if (AllDigits(first)) {
      pid = NumberOf(first);
    } else if (size == sizeof(std::int32_t)) {
      std::int32_t binary = 0;
      std::memcpy(&binary, bytes, sizeof binary);
      pid = binary;
    }
    if (pid <= 0 || pid == ::getpid() || !ProcessExists(pid, proc) ||
        StartedAfterTheFile(pid, file, proc)) {
      continue;
    }
    return LockFileHolder{{pid, ProgramName(pid, proc)}, file.string()};
  }
  return std::nullopt;
}

}  // namespace tovrex
