#pragma once
// The gallery's page: gallery/index.html, one self-contained HTML file
// (UTF-8, its own small stylesheet, no script, nothing from outside) that
// shows every picture as a thumbnail linked to the picture file, grouped by
// the day it was taken, with its shot data under it and the same in words as
// the thumbnail's alt text. The same entries give the same bytes.

#include <optional>
#include <string>
#include <vector>

#include "camera/picture_record.h"
#include "common/texts.h"

namespace tovrex {

struct GalleryEntry {
  std::string path;  // the picture below the folder, parts joined by "/"
  // The picture's record; nothing: shown with its name only.
  std::optional<PictureRecord> record;
  // The record's number is the picture's (a JPEG file's comment), not one
  // made up when a camera file's record was decoded.
  bool numberKnown = false;
  std::string thumbnail;  // its file in gallery/thumbs/; empty: no thumbnail
  int thumbnailWidth = 0;
  int thumbnailHeight = 0;
};

// Pictures by shot time, those of the same second by path; pictures without
// a valid shot time after all others, by path.
void SortGalleryEntries(std::vector<GalleryEntry>& entries);

// The thumbnail's alt text: the picture's name and shot data in words.
std::string GalleryAltText(const GalleryEntry& entry, Language language);

// The day heading of a shot time ("Friday, 23 May 1997").
std::string GalleryDayText(const LocalDateTime& shot, Language language);

// The page of `entries` (sorted); `folderName` names the folder in the
// heading (may be empty).
std::string GalleryPage(const std::vector<GalleryEntry>& entries, const std::string& folderName,
                        Language language);

}  // namespace tovrex
