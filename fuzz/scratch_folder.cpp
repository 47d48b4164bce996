/*
 * Keeps two temporary folders for the process, one for the program's files and one for the victims
 * that links lead to. A target clears both, plants a hazard or writes files, runs the program,
 * then asks whether the victims still match the bytes remembered in a shared map. Clearing has to
 * come first, because planting fails on a name already taken.
 */
#include "scratch_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace tovrex::fuzzing {
namespace {

namespace fs = std::filesystem;

// An empty variable counts as unset.
std::string ParentFolder() {
  if (const char* chosen = std::getenv("TOVREX_FUZZ_SCRATCH"); chosen && *chosen) return chosen;
  std::error_code error;
  if (fs::is_directory("/dev/shm", error)) return "/dev/shm";
  return fs::temp_directory_path().string();
}

class Folder {
 public:
  explicit Folder(const char* kind) {
    std::string pattern = ParentFolder() + "/tovrex-fuzz-" + kind + "-XXXXXX";
    // mkdtemp fills in the X's in place, so the pattern must be a writable string and holds the
    // real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch folder");
    path_ = pattern;
  }
  ~Folder() {
    // With an error code a failed removal is ignored; an exception leaving a destructor would end
    // the process.
    std::error_code error;
    fs::remove_all(path_, error);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

const std::string& VictimFolder() {
  static const Folder folder("victims");
  return folder.Path();
}

// The victims made since the last clear, with their bytes.
std::map<std::string, std::string>& Victims() {
  static std::map<std::string, std::string> victims;
  return victims;
}

// Where links to nothing lead.
std::string Nowhere() { return VictimFolder() + "/nowhere"; }

void Clear(const std::string& folder) {
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    // remove_all takes away a link itself, not what it leads to.
    fs::remove_all(entry.path());
  }
}

}  // namespace

const std::string& ScratchFolder() {
  static const Folder folder("scratch");
  return folder.Path();
}

void ClearScratchFolder() {
  Clear(ScratchFolder());
  Clear(VictimFolder());
  // The map must go together with the files, or VictimsUntouched would look for victims already
  // removed.
  Victims().clear();
}

std::string WriteScratchFile(const std::string& name, const void* bytes, std::size_t size) {
  const std::string path = ScratchFolder() + "/" + name;
  // Opening follows a link and does not create parent folders, so a name such as "1997/05/a b.jpg"
  // needs its folders made first.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  // Flushing here brings a write error out before the path is returned.
  if (!out.flush()) throw std::runtime_error("scratch file not written: " + path);
  return path;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Hazard HazardOf(unsigned bits) {
  switch (bits & 7) {
    case 1:
      return Hazard::LinkToVictim;
    case 2:
      return Hazard::LinkToNothing;
    case 3:
      return Hazard::Fifo;
    case 4:
      return Hazard::Folder;
    default:
      return Hazard::None;
  }
}

void PlantHazard(const std::string& name, Hazard hazard, std::string_view victimBytes) {
  const std::string path = ScratchFolder() + "/" + name;
  bool planted = true;
  switch (hazard) {
    case Hazard::None:
      return;
    case Hazard::LinkToVictim: {
      // The count so far is the name: "0", then "1". The map grows with each victim, so names do
      // not repeat until the next clear.
      const std::string victim = VictimFolder() + "/" + std::to_string(Victims().size());
      std::ofstream out(victim, std::ios::binary | std::ios::trunc);
      out.write(victimBytes.data(), static_cast<std::streamsize>(victimBytes.size()));
      // Closed before `out` is tested below, so that a failure in the last write counts as well.
      out.close();
      Victims()[victim] = std::string(victimBytes);
      planted = out && ::symlink(victim.c_str(), path.c_str()) == 0;
      break;
    }
    case Hazard::LinkToNothing:
      planted = ::symlink(Nowhere().c_str(), path.c_str()) == 0;
      break;
    case Hazard::Fifo:
      planted = ::mkfifo(path.c_str(), 0600) == 0;
      break;
    case Hazard::Folder:
      planted = ::mkdir(path.c_str(), 0755) == 0;
      break;
  }
  if (!planted) throw std::runtime_error("hazard not planted: " + path);
}

bool VictimsUntouched() {
  struct stat st {};
  // lstat also finds a link or folder at this path, so anything created there counts.
  if (::lstat(Nowhere().c_str(), &st) == 0) return false;
  for (const auto& [path, bytes] : Victims()) {
    if (ReadWholeFile(path) != bytes) return false;
  }
  return true;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace tovrex::fuzzing
