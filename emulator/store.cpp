/*
 * Supplies camera files by picture number, either generated on demand or read from a folder,
 * behind one interface. A folder is scanned once, when its store is made; file contents are read
 * again at each request, so later edits show but added files do not. The remaining functions build
 * a directory file from a list of numbers and convert between numbers and the camera's file names.
 */
#include "store.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "picture.h"

namespace tovrex::emulator {

namespace {

std::optional<Bytes> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses keep this from being parsed as a function declaration. An empty file
  // gives empty bytes, not nothing.
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // toupper is undefined for negative values other than EOF, which a plain char above 127
           // can be; hence the casts.
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// "PSN00nnn.PMP" in any letter case -> nnn.
std::optional<int> NumberOfFileName(const std::string& name) {
  // The length test comes first, so that the substr calls and the digit positions 5 to 7 are
  // within the name. "psn00042.pmp" gives 42.
  if (name.size() != 12 || !EqualsIgnoringCase(name.substr(0, 5), "PSN00") ||
      !EqualsIgnoringCase(name.substr(8), ".PMP"))
    return std::nullopt;
  int number = 0;
  for (std::size_t i = 5; i < 8; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

class GeneratedStore : public PictureStore {
 public:
  GeneratedStore(std::vector<int> numbers, std::size_t file_size)
      : numbers_(std::move(numbers)), file_size_(file_size) {}
  std::vector<int> Numbers() const override { return numbers_; }
  std::optional<Bytes> Load(int number) const override {
    // Nothing is returned both for a number not in the list and, below, for a file size that
    // cannot be made.
    if (std::find(numbers_.begin(), numbers_.end(), number) == numbers_.end()) return std::nullopt;
    return GenerateCameraFile(number, file_size_);
  }

 private:
  std::vector<int> numbers_;
  std::size_t file_size_;
};

class FolderStore : public PictureStore {
 public:
  FolderStore(std::map<int, std::string> files, std::string directory)
      : files_(std::move(files)), directory_(std::move(directory)) {}
  std::vector<int> Numbers() const override {
    std::vector<int> numbers;
    // The map gives ascending order whatever order the folder was read in. A directory record has
    // one byte for the number, so 300 would be listed as 44; such pictures are left out here,
    // though Load still finds them.
    for (const auto& [number, path] : files_)
      if (number <= 255) numbers.push_back(number);
    return numbers;
  }
  std::optional<Bytes> Load(int number) const override {
    const auto found = files_.find(number);
    if (found == files_.end()) return std::nullopt;
    return ReadWholeFile(found->second);
  }
  std::optional<Bytes> Directory() const override {
    if (directory_.empty()) return std::nullopt;
    return ReadWholeFile(directory_);
  }

 private:
  std::map<int, std::string> files_;
  std::string directory_;
};

}  // namespace

std::unique_ptr<PictureStore> MakeGeneratedStore(std::vector<int> numbers, std::size_t file_size) {
  return std::make_unique<GeneratedStore>(std::move(numbers), file_size);
}

std::unique_ptr<PictureStore> MakeFolderStore(const std::string& folder, std::string& error) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    error = "cannot read the folder " + folder;
    return nullptr;
  }
  std::map<int, std::string> files;
  std::string directory;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (const auto number = NumberOfFileName(name)) {
      // Names that differ only in letter case share a number, and the one read last is kept. The
      // path keeps the spelling found on disk, which a case-sensitive file system needs.
      files[*number] = (std::filesystem::path(folder) / name).string();
    } else if (EqualsIgnoringCase(name, "PIC_INF.PMF")) {
      directory = (std::filesystem::path(folder) / name).string();
    }
  }
  closedir(dir);
  return std::make_unique<FolderStore>(std::move(files), std::move(directory));
}

// Three pictures make 1056 + 3 * 16 = 1104 bytes. Numbers have to be 0 to 255 to survive the
// single byte; the position in the second byte starts at 1 and wraps to 0 at the 256th record.
Bytes BuildDirectoryFile(const std::vector<int>& numbers) {
  Bytes file(kDirectoryHeader, 0x00);
  const char* title = "PIC_INF DSC-F1";
  // Copies the 14 characters without the terminator; the rest of the header stays zero.
  std::copy(title, title + 14, file.begin());
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    Bytes record(16, 0x00);
    // Bytes besides the fourth are filled so that a reader that looks at the
    // wrong byte shows wrong numbers.
    record[0] = 0x01;
    record[1] = static_cast<std::uint8_t>(k + 1);
    record[2] = 0x20;
    record[3] = static_cast<std::uint8_t>(numbers[k]);
    record[4] = 0x7E;
    record[15] = 0xA5;
    file.insert(file.end(), record.begin(), record.end());
  }
  return file;
}

std::optional<int> PictureNumberOfPath(const std::string& path) {
  static const std::string kFolder = "/PIC_CAM/PIC00000/";
  if (path.size() != kFolder.size() + 12 || path.compare(0, kFolder.size(), kFolder) != 0)
    return std::nullopt;
  const std::string name = path.substr(kFolder.size());
  // Unlike the names in a folder, a path from the host has to match in upper case, so
  // "psn00042.pmp" is refused here before NumberOfFileName checks the digits.
  if (name.compare(0, 5, "PSN00") != 0 || name.compare(8, 4, ".PMP") != 0) return std::nullopt;
  return NumberOfFileName(name);
}

std::string CameraFileName(int number) {
  char name[16];
  // The remainder keeps the name at 12 characters, so 7 and 1007 both give PSN00007.PMP.
  std::snprintf(name, sizeof name, "PSN00%03d.PMP", number % 1000);
  return name;
}

}  // namespace tovrex::emulator
