// The gallery of an output folder of 1,000 pictures of 60 KB (640 x 480, as
// the camera takes them; half JPEG files of the program, half camera files
// in a subfolder): built cold (no gallery yet, the pictures' data dropped
// from the page cache) and rebuilt with nothing changed. Beside each the
// floor: the same pictures only read, whole (cold) or their first 4 KB
// (unchanged), by a loop that does nothing else. And one picture of about
// 1 MB (3000 x 2000): its thumbnail against a full decode of it.
// Goals: under 5 s cold, under 0.5 s when nothing changed.
//
//   gallery_bench [--pictures N] [--size BYTES] [--runs N] [--folder PATH]
#include <fcntl.h>
#include <sys/resource.h>
#include <turbojpeg.h>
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
#include "camera/picture_table.h"
#include "gallery/gallery_build.h"
#include "gallery/thumbnail.h"
#include "pictures/jpeg_header.h"

namespace {

namespace fs = std::filesystem;
using tovrex::Bytes;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A picture with detail (a JPEG of it is not all flat colour), `variant` apart.
Bytes Picture(int width, int height, int variant, int quality) {
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  unsigned state = 12345u + static_cast<unsigned>(variant) * 7919u;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1103515245u + 12345u;
      const int noise = static_cast<int>((state >> 16) % 24);
      unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = static_cast<unsigned char>((x * 255 / width + variant * 40 + noise) % 256);
      p[1] = static_cast<unsigned char>((y * 255 / height + noise) % 256);
      p[2] = static_cast<unsigned char>(((x + y) / 3 + variant * 17) % 256);
    }
  }
  tjhandle encoder = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(encoder, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_422, quality, 0);
  Bytes jpeg(out, out + size);
  tjFree(out);
  tjDestroy(encoder);
  return jpeg;
}

// `jpeg` brought to exactly `size` bytes with a comment segment after its
// start marker (or as it is when it is longer).
Bytes Padded(const Bytes& jpeg, std::size_t size) {
  if (jpeg.size() + 4 > size) return jpeg;
  std::size_t pad = size - jpeg.size();
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  while (pad > 0) {
    const std::size_t segment = std::min<std::size_t>(pad, 65535 + 2);
    const std::size_t length = segment - 2;
    out.insert(out.end(), {0xFF, 0xFE, static_cast<std::uint8_t>(length >> 8),
                           static_cast<std::uint8_t>(length)});
    out.insert(out.end(), length - 2, ' ');
    pad -= segment;
  }
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// The camera file of `jpeg` shot `n` minutes after 97/05/23 08:00.
Bytes CameraFile(const Bytes& jpeg, int n) {
  Bytes file(tovrex::kPictureRecordLength, 0);
  const std::uint8_t signature[] = {0x10, 0x12, 0x00, 0x09, 0x10};
  std::copy(std::begin(signature), std::end(signature), file.begin());
  file[13] = static_cast<std::uint8_t>(jpeg.size() >> 16);
  file[14] = static_cast<std::uint8_t>(jpeg.size() >> 8);
  file[15] = static_cast<std::uint8_t>(jpeg.size());
  file[27] = static_cast<std::uint8_t>(n % 7 == 0 ? 1 : 0);
  file[29] = 0x33;
  for (int i = 0; i < 19; ++i) file[52 + i] = static_cast<std::uint8_t>("SONY DSC-F1 bench  "[i]);
  const int minutes = 8 * 60 + n;
  const std::uint8_t shot[] = {97,
                               5,
                               static_cast<std::uint8_t>(23 + minutes / 1440 % 5),
                               static_cast<std::uint8_t>(minutes / 60 % 24),
                               static_cast<std::uint8_t>(minutes % 60),
                               static_cast<std::uint8_t>(n % 60)};
  std::copy(std::begin(shot), std::end(shot), file.begin() + 76);
  std::copy(std::begin(shot), std::end(shot), file.begin() + 84);
  file[103] = 0x4F;
  file.insert(file.end(), jpeg.begin(), jpeg.end());
  return file;
}

void Write(const fs::path& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::vector<fs::path> PicturesOf(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const auto ext = e.path().extension();
    if (e.is_regular_file() && (ext == ".jpg" || ext == ".pmp") &&
        e.path().parent_path().filename() != "thumbs") {
      files.push_back(e.path());
    }
  }
  return files;
}

// Drops the files' data from the page cache (only these files).
void DropFromCache(const std::vector<fs::path>& files) {
  for (const fs::path& f : files) {
    const int fd = ::open(f.c_str(), O_RDONLY);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

// The floor: every file opened and `length` bytes of it read (0: all).
double ReadFloor(const std::vector<fs::path>& files, std::size_t length) {
  std::vector<char> buffer(1 << 20);
  const double start = Now();
  for (const fs::path& f : files) {
    const int fd = ::open(f.c_str(), O_RDONLY);
    if (fd < 0) continue;
    std::size_t total = 0;
    for (;;) {
      const std::size_t want =
          length == 0 ? buffer.size() : std::min(buffer.size(), length - total);
      if (want == 0) break;
      const ssize_t n = ::read(fd, buffer.data(), want);
      if (n <= 0) break;
      total += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  return Now() - start;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int pictures = 1000;
  std::size_t size = 60 * 1024;
  int runs = 5;
  fs::path base = fs::temp_directory_path();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--pictures") pictures = std::atoi(argv[i + 1]);
    if (option == "--size") size = static_cast<std::size_t>(std::atol(argv[i + 1]));
    if (option == "--runs") runs = std::atoi(argv[i + 1]);
    if (option == "--folder") base = argv[i + 1];
  }
  const fs::path folder = base / ("tovrex-gallery-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder / "camera");

  // Eight different pictures, each 640 x 480 at the quality that fits the size.
  std::vector<Bytes> streams;
  for (int variant = 0; variant < 8; ++variant) {
    int quality = 95;
    Bytes jpeg = Picture(640, 480, variant, quality);
    while (jpeg.size() + 200 > size && quality > 20) jpeg = Picture(640, 480, variant, quality -= 5);
    streams.push_back(Padded(jpeg, size - tovrex::kPictureRecordLength));
  }
  for (int n = 0; n < pictures; ++n) {
    Bytes file = CameraFile(streams[static_cast<std::size_t>(n) % streams.size()], n);
    char name[32];
    if (n % 2 == 0) {
      tovrex::PictureTable table;
      tovrex::DecodeInto(table[tovrex::CellNumber(1 + n % 110)], file,
                         tovrex::CellNumber(1 + n % 110));
      tovrex::InsertJpegHeader(file, table[tovrex::CellNumber(1 + n % 110)].Text());
      std::snprintf(name, sizeof name, "P%05d.jpg", n);
      Write(folder / name, file);
    } else {
      std::snprintf(name, sizeof name, "PSN%05d.pmp", n);
      Write(folder / "camera" / name, file);
    }
  }
  const std::vector<fs::path> files = PicturesOf(folder);
  std::printf("%d pictures of %zu bytes (640 x 480) in %s\n", pictures, size, folder.c_str());

  std::vector<double> cold, coldCpu, coldFloor, unchanged, unchangedCpu, headFloor;
  for (int run = 0; run < runs; ++run) {
    fs::remove_all(folder / "gallery");
    DropFromCache(files);
    coldFloor.push_back(ReadFloor(files, 0));
    DropFromCache(files);
    double cpu = CpuSeconds();
    double start = Now();
    const tovrex::GalleryResult built =
        tovrex::BuildGallery(folder.string(), tovrex::Language::English);
    cold.push_back(Now() - start);
    coldCpu.push_back(CpuSeconds() - cpu);
    if (!built.result || built.thumbnailsMade != pictures) {
      std::fprintf(stderr, "build failed: %s (%d thumbnails)\n", built.result.detail.c_str(),
                   built.thumbnailsMade);
      return 1;
    }
    headFloor.push_back(ReadFloor(files, 4096));
    cpu = CpuSeconds();
    start = Now();
    const tovrex::GalleryResult again =
        tovrex::BuildGallery(folder.string(), tovrex::Language::English);
    unchanged.push_back(Now() - start);
    unchangedCpu.push_back(CpuSeconds() - cpu);
    if (!again.result || again.thumbnailsMade != 0 || again.pageWritten) {
      std::fprintf(stderr, "rebuild made something\n");
      return 1;
    }
  }
  std::printf("cold build:      median %.3f s (slowest %.3f s), CPU %.3f s; goal 5 s\n",
              Median(cold), *std::max_element(cold.begin(), cold.end()), Median(coldCpu));
  std::printf("  floor (read every picture whole, cold): median %.3f s\n", Median(coldFloor));
  std::printf("unchanged:       median %.3f s (slowest %.3f s), CPU %.3f s; goal 0.5 s\n",
              Median(unchanged), *std::max_element(unchanged.begin(), unchanged.end()),
              Median(unchangedCpu));
  std::printf("  floor (read the first 4 KB of every picture): median %.3f s\n", Median(headFloor));

  // A picture of about 1 MB: its thumbnail, and a full decode for comparison.
  const Bytes big = Picture(3000, 2000, 3, 60);
  tovrex::ThumbnailMaker maker;
  std::vector<double> thumb, full;
  std::vector<unsigned char> rgb(3000 * 2000 * 3);
  tjhandle decoder = tjInitDecompress();
  for (int run = 0; run < std::max(runs, 5); ++run) {
    double start = Now();
    const tovrex::Thumbnail t = maker.Make(big, tovrex::PictureRotation::None);
    thumb.push_back(Now() - start);
    if (t.failure != tovrex::ThumbnailFailure::None) return 1;
    start = Now();
    tjDecompress2(decoder, big.data(), big.size(), rgb.data(), 3000, 0, 2000, TJPF_RGB, 0);
    full.push_back(Now() - start);
  }
  tjDestroy(decoder);
  std::printf("picture of %zu bytes (3000 x 2000): thumbnail %.1f ms, full decode %.1f ms\n",
              big.size(), Median(thumb) * 1000, Median(full) * 1000);
  fs::remove_all(folder);
  return 0;
}
