#pragma once
// The gallery of an output folder: gallery/index.html and its thumbnails in
// gallery/thumbs/, built anew from the pictures in the folder each time, so
// that it always shows what the folder holds and nothing else.
//
// The pictures are the ".jpg" and ".pmp" files of the folder and of its
// subfolders down to kGalleryDepth levels (never through a symbolic link,
// hidden files and folders left out, gallery/ itself and the thumbnails of a
// gallery in a subfolder left out). Each is shown
// by what it holds: the shot data of a JPEG file the program wrote (its
// comment) or of a camera file (its record); a JPEG file from elsewhere with
// its name only. A file that is no JPEG picture, is damaged or too large
// shows with its name and without a thumbnail; one that cannot be read is
// left out. Neither stops the build; each is told in the result.
//
// A thumbnail is named after its picture's path, size and time of change, so
// it is made again only when the picture changed; thumbnails no picture names
// any more are removed. Every file is written new beside its name and renamed
// into place after a flush, never through a link, and the page replaces the
// old one in one step (it is not written at all when it would not change).
// Two builds of an unchanged folder give the same bytes. DSCINDEX.htm, the
// picture pages and TOVREX.INI are never touched.

#include <string>
#include <vector>

#include "common/texts.h"
#include "platform/file_safety.h"
#include "platform/folder_lock.h"

namespace tovrex {

inline constexpr const char* kGalleryFolderName = "gallery";
inline constexpr const char* kGalleryPageName = "index.html";
inline constexpr const char* kThumbnailFolderName = "thumbs";
// Levels of subfolders below the output folder that are looked into.
inline constexpr int kGalleryDepth = 3;

// Whether the subfolder `folder` (its path below the output folder) holds a
// gallery's own files rather than pictures: the gallery itself, and the
// thumbnails of a gallery built in a subfolder.
bool IsGalleryFolder(const std::string& folder);
// The most pictures one gallery shows; the rest are left out (and told).
inline constexpr std::size_t kGalleryMostPictures = 20000;
// Picture files larger than this are shown without a thumbnail.
inline constexpr std::int64_t kLargestGalleryPicture = 64LL * 1024 * 1024;

enum class GalleryProblemKind {
  NotJpeg,     // shown without a thumbnail
  Damaged,     // shown without a thumbnail
  TooLarge,    // shown without a thumbnail
  Unreadable,  // left out
  TooMany,     // the pictures beyond kGalleryMostPictures are left out
};

struct GalleryProblem {
  std::string path;  // the picture below the folder (empty for TooMany)
  GalleryProblemKind kind = GalleryProblemKind::NotJpeg;
  std::string detail;  // the decoder's or the system's words, for the debug output
};

struct GalleryResult {
  // ok, or why the gallery could not be written (the page before it stays).
  FileResult result;
  std::string page;  // the page's path
  int pictures = 0;  // entries on the page
  int thumbnailsMade = 0;
  int thumbnailsKept = 0;
  int thumbnailsRemoved = 0;
  bool pageWritten = false;  // false: the page was as it had to be
  std::vector<GalleryProblem> problems;
};

// Builds the gallery of `outputFolder` in `language`. The caller holds the
// folder's lock (a copy run at its end).
GalleryResult BuildGallery(const std::string& outputFolder, Language language);

struct LockedGalleryResult {
  FolderLockResult lock;  // not held: the gallery was not built
  GalleryResult gallery;
};

// Takes the folder's lock (waiting for a copy that holds it, as another copy
// would), builds the gallery and lets go.
LockedGalleryResult BuildGalleryLocked(const std::string& outputFolder, Language language);

// "path: what happened to it" in `language`.
std::string GalleryProblemText(const GalleryProblem& problem, Language language);

// The path of the gallery's page in `outputFolder`.
std::string GalleryPagePath(const std::string& outputFolder);

}  // namespace tovrex
