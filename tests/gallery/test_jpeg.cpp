/*
 * Makes RGB pictures in memory, compresses them with libjpeg-turbo and decodes JPEG bytes back, so
 * that a test can look at single pixels. MakeJpeg and DecodeJpeg use the same layout, rows from
 * the top without padding and three bytes a pixel, and At computes its index from that. The file
 * helpers work in binary mode, so bytes pass through unchanged.
 */
#include "gallery/test_jpeg.h"

#include <turbojpeg.h>

#include <fstream>
#include <iterator>

namespace tovrex::testing {

Bytes MakeJpeg(int width, int height, Rgb corner) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      if (x < width / 2 && y < height / 2) {
        p[0] = corner.r;
        p[1] = corner.g;
        p[2] = corner.b;
      } else {
        p[0] = 40;
        // x stays below width, so 100 * x / width is at most 99 and green stays within 100 to 199;
        // at width 640, x = 320 gives 150.
        p[1] = static_cast<std::uint8_t>(100 + 100 * x / std::max(1, width));
        p[2] = static_cast<std::uint8_t>(120 + 100 * y / std::max(1, height));
      }
    }
  }
  tjhandle encoder = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With `out` null and no flags the library allocates the buffer itself, so the bytes are copied
  // before tjFree. 4:4:4 keeps the colour at full resolution.
  tjCompress2(encoder, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_444, 90, 0);
  Bytes jpeg(out, out + size);
  tjFree(out);
  tjDestroy(encoder);
  return jpeg;
}

Rgb DecodedJpeg::At(int x, int y) const {
  const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  return {p[0], p[1], p[2]};
}

DecodedJpeg DecodeJpeg(const Bytes& bytes) {
  DecodedJpeg d;
  tjhandle decoder = tjInitDecompress();
  int subsampling = 0;
  int colourspace = 0;
  if (tjDecompressHeader3(decoder, bytes.data(), static_cast<unsigned long>(bytes.size()), &d.width,
                          &d.height, &subsampling, &colourspace) == 0) {
    d.rgb.resize(static_cast<std::size_t>(d.width) * d.height * 3);
    // STOPONWARNING turns damage the decoder would otherwise patch over into an error, so `ok`
    // means a decode without warnings.
    d.ok = tjDecompress2(decoder, bytes.data(), static_cast<unsigned long>(bytes.size()),
                         d.rgb.data(), d.width, 0, d.height, TJPF_RGB, TJFLAG_STOPONWARNING) == 0;
  }
  tjDestroy(decoder);
  return d;
}

DecodedJpeg DecodeJpeg(const std::string& bytes) {
  return DecodeJpeg(Bytes(bytes.begin(), bytes.end()));
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) {
      files[std::filesystem::relative(e.path(), folder).string()] = ReadBytes(e.path());
    }
  }
  return files;
}

}  // namespace tovrex::testing
