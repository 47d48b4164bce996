// The gallery of a folder holding any one picture file.
//
// Input:
//   byte 0  bit 0: the file is named ".pmp" (else ".jpg"); bit 1: its name
//           holds the characters < > & " '; bits 2-4: a hazard planted
//           under the gallery's page name (see scratch_folder.h)
//   rest    the bytes of the file
//
// Whatever the file holds, the build succeeds and shows the one picture;
// the page is valid UTF-8 and opens no tag of its own beyond the page's; a
// thumbnail the page names is a JPEG of the right size; a second build gives
// the same page and makes nothing again; nothing is written through a link.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>

#include "fuzz_check.h"
#include "gallery/gallery_build.h"
#include "gallery/picture_source.h"
#include "gallery/thumbnail.h"
#include "scratch_folder.h"

namespace {

bool ValidUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovrex;
  using namespace tovrex::fuzzing;
  if (size < 1) return 0;
  ClearScratchFolder();
  const std::string folder = ScratchFolder();
  const std::uint8_t flags = data[0];
  const std::string name = std::string((flags & 2) != 0 ? "a<b>&\"c'" : "picture") +
                           ((flags & 1) != 0 ? ".pmp" : ".jpg");
  WriteScratchFile(name, data + 1, size - 1);
  std::filesystem::create_directories(folder + "/gallery");
  PlantHazard("gallery/index.html", HazardOf(flags >> 2));

  // The pieces on their own.
  const Bytes bytes(data + 1, data + size);
  (void)IdentifySource(bytes, [&](std::int64_t offset, std::size_t n) {
    if (offset < 0 || static_cast<std::size_t>(offset) >= bytes.size()) return Bytes{};
    const std::size_t end = std::min(bytes.size(), static_cast<std::size_t>(offset) + n);
    return Bytes(bytes.begin() + offset, bytes.begin() + static_cast<std::ptrdiff_t>(end));
  });

  const GalleryResult first = BuildGallery(folder, Language::English);
  const Hazard hazard = HazardOf(flags >> 2);
  if (hazard == Hazard::Folder || hazard == Hazard::Fifo) {
    // A folder under the page's name cannot be replaced; a FIFO can.
    FUZZ_CHECK(VictimsUntouched(), "a victim was written");
    if (hazard == Hazard::Folder) return 0;
  }
  FUZZ_CHECK(first.result, "the build failed");
  FUZZ_CHECK(first.pictures == 1, "the picture is not shown");
  FUZZ_CHECK(VictimsUntouched(), "a victim was written");
  const std::string page = ReadWholeFile(folder + "/gallery/index.html");
  FUZZ_CHECK(IsRegularFile(folder + "/gallery/index.html"), "the page is not a file of its own");
  FUZZ_CHECK(ValidUtf8(page), "the page is not UTF-8");
  FUZZ_CHECK(page.find("<script") == std::string::npos, "a script in the page");
  FUZZ_CHECK(page.find("<b>") == std::string::npos, "the name opened a tag");

  const std::regex thumb(
      "src=\"thumbs/([0-9a-f]{16}\\.jpg)\" width=\"([0-9]+)\" height=\"([0-9]+)\"");
  std::smatch m;
  if (std::regex_search(page, m, thumb)) {
    const std::string jpeg = ReadWholeFile(folder + "/gallery/thumbs/" + m[1].str());
    const auto dims =
        JpegSize(std::span(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size()));
    FUZZ_CHECK(dims, "the thumbnail is no JPEG");
    FUZZ_CHECK(dims->first == std::stoi(m[2].str()) && dims->second == std::stoi(m[3].str()),
               "the thumbnail's size is not the page's");
    FUZZ_CHECK(std::max(dims->first, dims->second) == kThumbnailLongSide,
               "the thumbnail's long side is not 240");
  }

  const GalleryResult second = BuildGallery(folder, Language::English);
  FUZZ_CHECK(second.result, "the second build failed");
  FUZZ_CHECK(second.thumbnailsMade == 0, "the second build made a thumbnail again");
  FUZZ_CHECK(!second.pageWritten, "the second build wrote the page again");
  FUZZ_CHECK(ReadWholeFile(folder + "/gallery/index.html") == page, "the page changed");
  return 0;
}
