// The look at the output folder before a copy: which of the camera's 110
// pictures the folder holds already, in a folder of 10,000 picture files
// (every one of them opened and read, the worst case; 110 of them are the
// camera's pictures, the others copies of earlier pictures). Files are
// sparse beyond their first bytes, so the folder costs little disk.
// Goal: under 0.5 s for 10,000 files.
//
//   folder_inventory_bench [--files N] [--runs N] [--folder PATH] [--cold] [--sorted]
//
// --folder: where the test folder is made (default: the system's temporary
// folder); --cold drops the files' data from the page cache before each run
// (only these files' pages: the folder's entries and the files' inodes stay
// cached, as they do for a folder looked at a moment before); --sorted puts
// the files into folders of the year and month (two levels, 84 folders), as
// a name pattern or a user sorting them would.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "camera/picture_record.h"
#include "pictures/folder_inventory.h"
#include "pictures/jpeg_header.h"

namespace {

using tovrex::Bytes;

// The first 160 bytes of a camera file of `size` bytes shot `n` seconds
// after 97/05/23 00:00:00.
Bytes RecordOf(long n, std::int32_t size) {
  Bytes b(160, 0x00);
  const std::uint8_t signature[] = {0x10, 0x12, 0x00, 0x09, 0x10};
  std::copy(std::begin(signature), std::end(signature), b.begin());
  const std::int32_t jpeg = size - 124;
  b[13] = static_cast<std::uint8_t>(jpeg >> 16);
  b[14] = static_cast<std::uint8_t>(jpeg >> 8);
  b[15] = static_cast<std::uint8_t>(jpeg);
  b[29] = 0x17;
  for (int i = 0; i < 19; ++i) b[52 + i] = static_cast<std::uint8_t>('A' + i);
  const long day = n / 86400;
  const std::uint8_t shot[] = {97,
                               static_cast<std::uint8_t>(5 + day / 28 % 7),
                               static_cast<std::uint8_t>(1 + day % 28),
                               static_cast<std::uint8_t>(n / 3600 % 24),
                               static_cast<std::uint8_t>(n / 60 % 60),
                               static_cast<std::uint8_t>(n % 60)};
  std::copy(std::begin(shot), std::end(shot), b.begin() + 76);
  std::copy(std::begin(shot), std::end(shot), b.begin() + 84);
  b[103] = 0x4F;
  b[124] = 0xFF;
  b[125] = 0xD8;
  return b;
}

bool WriteSparse(const std::string& path, const Bytes& head, std::int64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
                  ::ftruncate(fd, size) == 0;
  ::close(fd);
  return ok;
}

void DropFromCache(const std::string& folder) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

}  // namespace

int main(int argc, char** argv) {
  long files = 10000;
  int runs = 7;
  bool cold = false;
  bool sorted = false;
  std::string root = std::filesystem::temp_directory_path().string();
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--files") == 0 && hasValue)
      files = std::atol(argv[++i]);
    else if (std::strcmp(argv[i], "--runs") == 0 && hasValue)
      runs = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--folder") == 0 && hasValue)
      root = argv[++i];
    else if (std::strcmp(argv[i], "--cold") == 0)
      cold = true;
    else if (std::strcmp(argv[i], "--sorted") == 0)
      sorted = true;
    else {
      std::fprintf(stderr,
                   "usage: folder_inventory_bench [--files N] [--runs N] [--folder PATH] [--cold] "
                   "[--sorted]\n");
      return 64;
    }
  }
  files = std::max<long>(files, tovrex::kCellCount);
  runs = std::max(runs, 1);

  const std::string folder = root + "/tovrex-inventory-bench-" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);

  // The camera: 110 pictures of about 50 KB, shot a minute apart.
  tovrex::PictureTable table;
  std::vector<Bytes> camera(tovrex::kCellCount + 1);
  for (int cell = 1; cell <= tovrex::kCellCount; ++cell) {
    const long shot = 200000 + cell * 60L;
    camera[cell] = RecordOf(shot, 50000 + cell);
    table[tovrex::CellNumber(cell)].number = cell;
    tovrex::DecodeInto(table[tovrex::CellNumber(cell)], camera[cell], tovrex::CellNumber(cell));
  }
  // The folder: the camera's pictures under names of their own (every other
  // one as a camera file), then copies of earlier pictures.
  bool written = true;
  for (long n = 0; n < files && written; ++n) {
    char name[64];
    const bool ours = n < tovrex::kCellCount;
    const int cell = static_cast<int>(n + 1);
    const bool asCamera = n % 2 == 1;
    char where[32] = "";
    if (sorted) {
      std::snprintf(where, sizeof where, "/%04ld/%02ld", 1990 + n % 7, 1 + n / 7 % 12);
      std::filesystem::create_directories(folder + where);
    }
    std::snprintf(name, sizeof name, "%s/%s%06ld.%s", where, ours ? "now" : "old", n,
                  asCamera ? "pmp" : "jpg");
    const std::int32_t size = ours ? table[tovrex::CellNumber(cell)].FileSize()
                                   : 50000 + static_cast<std::int32_t>(n % 997);
    Bytes head = ours ? camera[cell] : RecordOf(n * 7, size);
    head.resize(126);
    if (!asCamera) {
      tovrex::PictureTable one;
      tovrex::DecodeInto(one[tovrex::CellNumber(1)], ours ? camera[cell] : RecordOf(n * 7, size),
                         tovrex::CellNumber(1));
      tovrex::InsertJpegHeader(head, one[tovrex::CellNumber(1)].Text());
    }
    written = WriteSparse(folder + name, head, size);
  }
  if (!written) {
    std::fprintf(stderr, "folder_inventory_bench: cannot write the files into %s\n",
                 folder.c_str());
    std::filesystem::remove_all(folder);
    return 74;
  }
  if (cold) ::sync();

  std::vector<double> seconds;
  int found = 0;
  for (int run = 0; run < runs; ++run) {
    if (cold) DropFromCache(folder);
    const auto start = std::chrono::steady_clock::now();
    const tovrex::FolderInventory inventory =
        tovrex::TakeFolderInventory(folder, table, tovrex::PictureFormat::Jpeg);
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    found = 0;
    for (int cell = 1; cell <= tovrex::kCellCount; ++cell)
      found += inventory.Has(tovrex::CellNumber(cell)) ? 1 : 0;
  }
  std::filesystem::remove_all(folder);

  std::sort(seconds.begin(), seconds.end());
  std::printf("files %ld%s, runs %d, %s page cache, pictures found %d of %d\n", files,
              sorted ? " in year/month folders" : "", runs, cold ? "cold" : "warm", found,
              tovrex::kCellCount);
  std::printf("seconds: min %.4f  median %.4f  max %.4f  (%.2f us a file at the median)\n",
              seconds.front(), seconds[seconds.size() / 2], seconds.back(),
              seconds[seconds.size() / 2] / static_cast<double>(files) * 1e6);
  return found == tovrex::kCellCount ? 0 : 1;
}
