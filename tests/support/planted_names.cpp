/*
 * Plants a symlink, a FIFO or a folder at a path and later tells whether anything was written
 * through to the victim. VictimUntouched() needs the same kind and victim path that Plant() got,
 * since the kind decides what untouched means. The other helpers look at names and file types
 * without touching them.
 */
#include "support/planted_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tovrex::testing {

std::string PlantedName(Planted planted) {
  switch (planted) {
    case Planted::LinkToFile:
      return "LinkToFile";
    case Planted::LinkToNothing:
      return "LinkToNothing";
    case Planted::LinkToDevice:
      return "LinkToDevice";
    case Planted::Fifo:
      return "Fifo";
    case Planted::Folder:
      return "Folder";
  }
  return "?";
}

bool Plant(Planted planted, const std::string& path, const std::string& victim) {
  switch (planted) {
    case Planted::LinkToFile: {
      std::ofstream out(victim, std::ios::binary | std::ios::trunc);
      out << kVictimBytes;
      out.close();
      // The stream is tested after close(), so a write that fails only when flushed counts too,
      // and no link is made then.
      return out && ::symlink(victim.c_str(), path.c_str()) == 0;
    }
    case Planted::LinkToNothing:
      return ::symlink(victim.c_str(), path.c_str()) == 0;
    case Planted::LinkToDevice:
      return ::symlink("/dev/zero", path.c_str()) == 0;
    case Planted::Fifo:
      return ::mkfifo(path.c_str(), 0600) == 0;
    case Planted::Folder:
      return ::mkdir(path.c_str(), 0755) == 0;
  }
  return false;
}

bool VictimUntouched(Planted planted, const std::string& victim) {
  struct stat st {};
  // Only LinkToFile makes a victim; for the other kinds its mere existence means something was
  // created there.
  if (planted != Planted::LinkToFile) return ::lstat(victim.c_str(), &st) != 0;
  std::ifstream in(victim, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return bytes == kVictimBytes;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty list and no exception.
  for (const auto& e : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tovrex::testing
