#pragma once
// The room a copy run needs on the output folder's file system, counted as
// the file system counts it: every picture file (both of a picture kept in
// both formats) and, with HTML output on, every picture page in whole blocks,
// and the index page and the checksum list in whole blocks both as they grow
// and while their new copies are written beside the old ones.

#include <cstdint>
#include <optional>
#include <string>

#include "camera/picture_record.h"

namespace tovrex {

class SpaceNeed {
 public:
  // `indexBytes` is the size of the folder's index page now (0 without one);
  // with `exif` every picture file carries an Exif segment besides its bytes.
  SpaceNeed(bool htmlOutput, std::int64_t blockSize, std::int64_t indexBytes, bool exif = false);

  // The run adds a line a picture file to the checksum list, now
  // `listBytes` long (0 without one).
  void WithManifest(std::int64_t listBytes);
  // One more picture of the run: its camera file size and its record, and
  // the files written of it: the JPEG file (with its page), the camera file,
  // or both.
  void Add(std::int64_t fileSize, const std::optional<PictureRecord>& record, bool jpeg = true,
           bool camera = false);
  // Bytes the pictures added so far need at the most.
  std::int64_t Bytes() const;

 private:
  bool html_;
  bool exif_;
  std::int64_t block_;
  std::int64_t indexBytes_;
  std::int64_t files_ = 0;        // pictures and pages, in whole blocks
  std::int64_t indexGrowth_ = 0;  // entries and the run's separator
  bool any_ = false;
  bool manifest_ = false;
  std::int64_t listBytes_ = 0;
  std::int64_t listGrowth_ = 0;
};

// The size of the index page in `folder`, 0 when it has none.
std::int64_t IndexPageBytes(const std::string& folder);
// The size of the checksum list in `folder`, 0 when it has none.
std::int64_t ManifestBytes(const std::string& folder);

}  // namespace tovrex
