// The checksum list SHA256SUMS as anyone may have left it in an output
// folder: a copy adds the lines of its pictures to it, and verify checks the
// folder against it. Also a link, a FIFO or a folder in its place.
//
// Input:
//   byte 0  bits 0-2: what is found under the name SHA256SUMS (scratch_folder.h
//           HazardOf): 0 the file itself, 1 a link to a file elsewhere holding
//           the bytes, 2 a link to nothing, 3 a FIFO, 4 a folder
//   rest    the bytes of the list
//
// The copy adds the line of one picture, "1997/05/a b.jpg", whose file is
// in the folder. Whatever the list held: nothing is written through a link;
// where the list can be read and written, it ends with exactly one line of
// that picture, every other line that was there is still there in its
// order, and verify reads the picture as listed. Verify never fails on the
// list's bytes: each path it names is the same, changed or missing.

#include "pictures/manifest.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "pictures/manifest_check.h"
#include "platform/sha256.h"
#include "scratch_folder.h"

namespace {

namespace fz = tovrex::fuzzing;

constexpr std::size_t kHeaderLength = 1;
constexpr const char* kPicture = "1997/05/a b.jpg";

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderLength) return 0;
  fz::ClearScratchFolder();
  const fz::Hazard hazard = fz::HazardOf(data[0]);
  const std::string_view text(reinterpret_cast<const char*>(data + kHeaderLength),
                              size - kHeaderLength);
  const std::string folder = fz::ScratchFolder();
  if (hazard == fz::Hazard::None) {
    fz::WriteScratchFile(tovrex::kManifestName, text.data(), text.size());
  } else {
    fz::PlantHazard(tovrex::kManifestName, hazard, text);
  }
  const std::string picture = "the picture's bytes";
  std::error_code ignored;
  std::filesystem::create_directories(folder + "/1997/05", ignored);
  fz::WriteScratchFile(kPicture, picture.data(), picture.size());
  const tovrex::ManifestEntry entry{tovrex::Sha256Hex(picture), kPicture};

  const tovrex::FileResult added = tovrex::AddToManifest(folder, {entry});

  FUZZ_CHECK(fz::VictimsUntouched(), "nothing is written through a link");
  if (hazard == fz::Hazard::None || hazard == fz::Hazard::LinkToNothing) {
    FUZZ_CHECK(added.ok, "a list that is a file of ours, or none, takes the line");
  }
  if (added.ok && hazard != fz::Hazard::LinkToVictim) {
    const std::string after = fz::ReadWholeFile(folder + "/" + tovrex::kManifestName);
    const std::string line = tovrex::ManifestLine(entry);
    std::size_t count = 0;
    for (std::size_t at = after.find(line); at != std::string::npos;
         at = after.find(line, at + 1)) {
      if (at == 0 || after[at - 1] == '\n') ++count;
    }
    FUZZ_CHECK(count == 1, "the picture is listed once");
    // The lines that were there stay, in their order, but for those of the
    // picture's own path.
    if (hazard == fz::Hazard::None) {
      const std::vector<std::string> before = Lines(text);
      const std::vector<std::string> now = Lines(after);
      std::size_t j = 0;
      for (const std::string& l : before) {
        if (l.find(kPicture) != std::string::npos) continue;
        while (j < now.size() && now[j] != l) ++j;
        FUZZ_CHECK(j < now.size(), "the user's lines are kept in their order");
        ++j;
      }
    }
    const tovrex::ManifestCheck check = tovrex::CheckManifest(folder);
    FUZZ_CHECK(check.read.ok, "a list just written is read");
    bool same = false;
    for (const std::string& p : check.same) same = same || p == kPicture;
    FUZZ_CHECK(same, "verify reads the picture as listed");
    for (const std::string& p : check.unlisted) FUZZ_CHECK(p != kPicture, "listed");
  } else {
    (void)tovrex::CheckManifest(folder);
  }
  return 0;
}
