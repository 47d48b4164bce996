#include "scratch_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tovrex::fuzzing {
namespace {

namespace fs = std::filesystem;

std::string ParentFolder() {
  if (const char* chosen = std::getenv("TOVREX_FUZZ_SCRATCH"); chosen && *chosen) return chosen;
  std::error_code error;
  if (fs::is_directory("/dev/shm", error)) return "/dev/shm";
  return fs::temp_directory_path().string();
}

class Folder {
 public:
  Folder() {
    std::string pattern = ParentFolder() + "/tovrex-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch folder");
    path_ = pattern;
  }
  ~Folder() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

const std::string& ScratchFolder() {
  static const Folder folder;
  return folder.Path();
}

void ClearScratchFolder() {
  for (const fs::directory_entry& entry : fs::directory_iterator(ScratchFolder())) {
    fs::remove_all(entry.path());
  }
}

std::string WriteScratchFile(const std::string& name, const void* bytes, std::size_t size) {
  const std::string path = ScratchFolder() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  if (!out.flush()) throw std::runtime_error("scratch file not written: " + path);
  return path;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace tovrex::fuzzing
