#include "gallery/gallery_build.h"

#include <cstdio>
#include <set>

#include "common/debug_output.h"
#include "common/file_errors.h"
#include "common/paths.h"
#include "gallery/gallery_page.h"
#include "gallery/picture_source.h"
#include "gallery/thumbnail.h"
#include "gallery/thumbnail_pool.h"
#include "platform/folder_tree.h"

namespace tovrex {
namespace {

constexpr std::string_view kPictureExtensions[] = {".jpg", ".pmp"};
constexpr std::size_t kThumbnailNameDigits = 16;
constexpr std::string_view kThumbnailEnd = ".jpg";
// A thumbnail of ours is a few kilobytes; anything much larger is not one.
constexpr std::size_t kLargestThumbnail = 1024 * 1024;
// Thumbnails made by an earlier way of making them get other names.
constexpr std::string_view kThumbnailVersion = "tovrex-thumbnail-1";

void Mix(std::uint64_t& hash, std::string_view bytes) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ULL;
  }
  hash ^= 0xFF;  // ends the part, so that "ab"+"c" and "a"+"bc" differ
  hash *= 0x100000001B3ULL;
}

// The thumbnail's name for a picture at `path` of `size` bytes changed at
// `modified`: a change of either gives another name.
std::string ThumbnailName(const std::string& path, std::int64_t size, std::int64_t modified) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  Mix(hash, kThumbnailVersion);
  Mix(hash, path);
  Mix(hash, std::to_string(size));
  Mix(hash, std::to_string(modified));
  char name[32];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  return std::string(name) + std::string(kThumbnailEnd);
}

bool IsThumbnailName(const std::string& name) {
  if (name.size() != kThumbnailNameDigits + kThumbnailEnd.size() ||
      !name.ends_with(kThumbnailEnd)) {
    return false;
  }
  for (std::size_t i = 0; i < kThumbnailNameDigits; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The size of a thumbnail already there, when it is a whole JPEG file of
// ours (a regular file, not a link); false when it must be made again.
bool ThumbnailThere(const std::string& path, int& width, int& height) {
  FileIdentity identity;
  if (!IdentityOf(path, identity) || !identity.regular || identity.size < 4 ||
      identity.size > static_cast<std::int64_t>(kLargestThumbnail)) {
    return false;
  }
  std::string bytes;
  if (!ReadFileUpTo(path, kLargestThumbnail, bytes) || bytes.size() < 4) return false;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // A file cut short (a crash before its bytes reached the disk) lacks its end.
  if (data[0] != 0xFF || data[1] != 0xD8 || data[bytes.size() - 2] != 0xFF ||
      data[bytes.size() - 1] != 0xD9) {
    return false;
  }
  const auto size = JpegSize(std::span(data, bytes.size()));
  if (!size) return false;
  width = size->first;
  height = size->second;
  return width <= kThumbnailLongSide && height <= kThumbnailLongSide;
}

// The name the heading shows: the folder's last part.
std::string FolderNameOf(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::string name = NameOf(folder);
  return name == "." || name == ".." || name == "/" ? std::string() : name;
}

class Builder {
 public:
  Builder(const std::string& outputFolder, Language language)
      : outputFolder_(outputFolder),
        language_(language),
        galleryFolder_(JoinPath(outputFolder, kGalleryFolderName)),
        thumbnailFolder_(JoinPath(galleryFolder_, kThumbnailFolderName)) {
    result_.page = JoinPath(galleryFolder_, kGalleryPageName);
  }

  GalleryResult Build() {
    if (!(result_.result = MakeRealFolder(galleryFolder_))) return result_;
    if (!(result_.result = MakeRealFolder(thumbnailFolder_))) return result_;

    TreeWalk walk;
    walk.depth = kGalleryDepth;
    walk.extensions = kPictureExtensions;
    walk.leaveOut = IsGalleryFolder;
    std::vector<std::string> unreadable;
    FileResult walked;
    {
      ThumbnailPool pool(thumbnailFolder_);
      pool_ = &pool;
      walked = WalkFolderTree(
          outputFolder_, walk, [this](const TreeFile& file) { return Visit(file); }, &unreadable);
      TakeThumbnails(pool.Finish());
      pool_ = nullptr;
    }
    if (!walked) {
      result_.result = walked;
      return result_;
    }
    if (!result_.result) return result_;
    for (const std::string& path : unreadable) {
      result_.problems.push_back({path, GalleryProblemKind::Unreadable, "cannot be opened"});
    }
    // Told in the order of the pictures, whichever thread was first.
    std::stable_sort(result_.problems.begin(), result_.problems.end(),
                     [](const GalleryProblem& a, const GalleryProblem& b) {
                       const bool aLast = a.kind == GalleryProblemKind::TooMany;
                       const bool bLast = b.kind == GalleryProblemKind::TooMany;
                       if (aLast != bLast) return bLast;
                       return a.path < b.path;
                     });

    // Every thumbnail is on the disk under its name before the page names it.
    if (!(result_.result = FlushFolder(thumbnailFolder_))) return result_;
    SortGalleryEntries(entries_);
    result_.pictures = static_cast<int>(entries_.size());
    const std::string page = GalleryPage(entries_, FolderNameOf(outputFolder_), language_);
    if (!PageIs(page)) {
      if (!(result_.result = WriteFileReplacing(result_.page, page))) return result_;
      result_.pageWritten = true;
    }
    RemoveOldFiles();
    return result_;
  }

 private:
  bool Visit(const TreeFile& file) {
    if (entries_.size() >= kGalleryMostPictures) {
      result_.problems.push_back({{}, GalleryProblemKind::TooMany, {}});
      return false;
    }
    Bytes head;
    if (!file.Read(0, kSourceHeadLength, head)) {
      result_.problems.push_back({file.RelativePath(), GalleryProblemKind::Unreadable, "read"});
      return true;
    }
    const PictureSource source = IdentifySource(head, [&file](std::int64_t offset, std::size_t n) {
      Bytes more;
      file.Read(offset, n, more);
      return more;
    });
    GalleryEntry entry;
    entry.path = file.RelativePath();
    entry.record = source.record;
    entry.numberKnown = source.numberKnown;
    if (source.kind == SourceKind::NotAPicture) {
      result_.problems.push_back({entry.path, GalleryProblemKind::NotJpeg, "no JPEG stream"});
    } else {
      Thumbnail(file, source, entry);
    }
    entries_.push_back(std::move(entry));
    return true;
  }

  // The thumbnail of `entry` when it is there already; otherwise the
  // picture goes to the pool to get one.
  void Thumbnail(const TreeFile& file, const PictureSource& source, GalleryEntry& entry) {
    const std::string name = ThumbnailName(entry.path, file.Size(), file.Modified());
    if (referenced_.count(name) == 0 &&
        ThumbnailThere(JoinPath(thumbnailFolder_, name), entry.thumbnailWidth,
                       entry.thumbnailHeight)) {
      entry.thumbnail = name;
      referenced_.insert(name);
      ++result_.thumbnailsKept;
      return;
    }
    if (file.Size() > kLargestGalleryPicture) {
      result_.problems.push_back(
          {entry.path, GalleryProblemKind::TooLarge, std::to_string(file.Size()) + " bytes"});
      return;
    }
    if (file.Size() <= source.jpegAt) {
      // A record cut short: the stream it promises is not there at all.
      result_.problems.push_back({entry.path, GalleryProblemKind::Damaged, "no JPEG stream"});
      return;
    }
    Bytes jpeg;
    if (!file.Read(source.jpegAt, static_cast<std::size_t>(file.Size() - source.jpegAt), jpeg)) {
      result_.problems.push_back({entry.path, GalleryProblemKind::Unreadable, "read"});
      return;
    }
    if (source.kind == SourceKind::CameraFile) cameraFiles_.insert(entries_.size());
    const PictureRotation rotation =
        entry.record ? TurnOf(entry.record->rotation) : PictureRotation::None;
    pool_->Submit({entries_.size(), name, std::move(jpeg), rotation});
  }

  // What the pool made: thumbnails in their entries, pictures without one
  // among the problems, the first file that could not be written as the
  // build's failure.
  void TakeThumbnails(std::vector<ThumbnailDone> made) {
    for (ThumbnailDone& done : made) {
      GalleryEntry& entry = entries_.at(done.entry);
      switch (done.failure) {
        case ThumbnailFailure::None:
          break;
        case ThumbnailFailure::NotJpeg:
          // A camera file's record promises a stream: without one it is damaged.
          result_.problems.push_back({entry.path,
                                      cameraFiles_.count(done.entry) != 0
                                          ? GalleryProblemKind::Damaged
                                          : GalleryProblemKind::NotJpeg,
                                      done.reason});
          continue;
        case ThumbnailFailure::Damaged:
          result_.problems.push_back({entry.path, GalleryProblemKind::Damaged, done.reason});
          continue;
        case ThumbnailFailure::TooLarge:
          result_.problems.push_back({entry.path, GalleryProblemKind::TooLarge, done.reason});
          continue;
      }
      if (!done.written) {
        if (result_.result && !done.skipped) result_.result = done.written;
        continue;
      }
      entry.thumbnail = done.name;
      entry.thumbnailWidth = done.width;
      entry.thumbnailHeight = done.height;
      referenced_.insert(done.name);
      ++result_.thumbnailsMade;
    }
  }

  // Whether the page there is `page` already (a regular file, not a link).
  bool PageIs(const std::string& page) const {
    FileIdentity identity;
    if (!IdentityOf(result_.page, identity) || !identity.regular ||
        identity.size != static_cast<std::int64_t>(page.size())) {
      return false;
    }
    std::string there;
    return ReadFileUpTo(result_.page, page.size() + 1, there) && there == page;
  }

  // Thumbnails no entry names, and what interrupted writes left.
  void RemoveOldFiles() {
    std::vector<std::string> names;
    if (ListFolder(thumbnailFolder_, names)) {
      for (const std::string& name : names) {
        const std::optional<std::string> of = FinalNameOfTemporary(name);
        const bool stale = IsThumbnailName(name) && referenced_.count(name) == 0;
        const bool leftover = of && IsThumbnailName(*of);
        if (!stale && !leftover) continue;
        const FileResult removed = RemoveFile(JoinPath(thumbnailFolder_, name));
        if (removed && stale) ++result_.thumbnailsRemoved;
        if (!removed) DebugLine("gallery: " + removed.detail);
      }
    }
    (void)RemoveTemporariesOf(galleryFolder_, kGalleryPageName);
  }

  const std::string outputFolder_;
  const Language language_;
  const std::string galleryFolder_;
  const std::string thumbnailFolder_;
  GalleryResult result_;
  std::vector<GalleryEntry> entries_;
  std::set<std::string> referenced_;
  std::set<std::size_t> cameraFiles_;  // entries of camera files sent to the pool
  ThumbnailPool* pool_ = nullptr;      // while the folder is walked
};

}  // namespace

GalleryResult BuildGallery(const std::string& outputFolder, Language language) {
  return Builder(outputFolder, language).Build();
}

LockedGalleryResult BuildGalleryLocked(const std::string& outputFolder, Language language) {
  LockedGalleryResult r;
  FolderLock lock;
  r.lock = lock.Acquire(outputFolder);
  if (!r.lock) return r;
  r.gallery = BuildGallery(outputFolder, language);
  lock.Release();
  return r;
}

std::string GalleryProblemText(const GalleryProblem& problem, Language language) {
  switch (problem.kind) {
    case GalleryProblemKind::NotJpeg:
      return problem.path + ": " + Text(TextId::GalleryNotJpeg, language);
    case GalleryProblemKind::Damaged:
      return problem.path + ": " + Text(TextId::GalleryDamaged, language);
    case GalleryProblemKind::TooLarge:
      return problem.path + ": " + Text(TextId::GalleryTooLarge, language);
    case GalleryProblemKind::Unreadable:
      return problem.path + ": " + Text(TextId::GalleryUnreadable, language);
    case GalleryProblemKind::TooMany:
      return FillText(Text(TextId::GalleryTooMany, language),
                      {std::to_string(kGalleryMostPictures)});
  }
  return problem.path;
}

std::string GalleryPagePath(const std::string& outputFolder) {
  return JoinPath(JoinPath(outputFolder, kGalleryFolderName), kGalleryPageName);
}

bool IsGalleryFolder(const std::string& folder) {
  static const std::string thumbnails =
      std::string("/") + kGalleryFolderName + "/" + kThumbnailFolderName;
  return folder == kGalleryFolderName || folder.ends_with(thumbnails);
}

}  // namespace tovrex
