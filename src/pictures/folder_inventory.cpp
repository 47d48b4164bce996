#include "pictures/folder_inventory.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "camera/picture_record.h"
#include "common/file_errors.h"
#include "pictures/exif_segment.h"
#include "pictures/jpeg_header.h"
#include "platform/folder_scan.h"
#include "platform/folder_tree.h"

namespace tovrex {
namespace {

constexpr std::string_view kExtensions[] = {".jpg", ".pmp"};

// The comment segment of the header: FF FE, its length, "SHOT:", the text
// and 1A 20 00.
constexpr std::size_t kCommentAt = kExifSegmentAt;
constexpr std::size_t kCommentLength = kJpegHeaderLength - kCommentAt;
constexpr std::size_t kTextInComment = 9;
// The information text less the cell number at its end.
constexpr std::size_t kComparedTextLength = kPictureInfoLength - 3;
constexpr std::string_view kExifName{"Exif\0\0", 6};

// What identifies a picture: its format, its camera file's size and the
// bytes compared.
std::string KeyOf(PictureFormat format, std::int64_t cameraFileSize, std::string_view bytes) {
  std::string key;
  key.reserve(1 + 8 + bytes.size());
  key.push_back(format == PictureFormat::Jpeg ? 'J' : 'C');
  for (int shift = 56; shift >= 0; shift -= 8) {
    key.push_back(static_cast<char>((cameraFileSize >> shift) & 0xFF));
  }
  key.append(bytes);
  return key;
}

std::string_view Chars(const Bytes& bytes, std::size_t from, std::size_t length) {
  return {reinterpret_cast<const char*>(bytes.data()) + from, length};
}

// What a file holds: the key of its picture, its format and where its
// stream begins.
struct FileKey {
  PictureFormat format;
  std::string key;
  std::int64_t streamAt;
};

class FileIdentifier {
 public:
  FileIdentifier() : header_(JpegHeader({})) {}

  // The key of the picture a file holds, or nothing when it holds none.
  std::optional<FileKey> KeyOf(const TreeFile& file) const {
    Bytes head;
    (void)file.Read(0, kJpegHeaderLength, head);
    std::int64_t streamAt = kJpegHeaderLength;
    if (auto key = JpegKey(file, head, streamAt)) {
      return FileKey{PictureFormat::Jpeg, std::move(*key), streamAt};
    }
    if (head.size() < kPictureRecordLength) return std::nullopt;
    return FileKey{
        PictureFormat::Camera,
        tovrex::KeyOf(PictureFormat::Camera, file.Size(), Chars(head, 0, kPictureRecordLength)),
        kJpegHeaderLength};
  }

 private:
  std::optional<std::string> JpegKey(const TreeFile& file, const Bytes& head,
                                     std::int64_t& streamAt) const {
    if (head.size() < kJpegHeaderLength) return std::nullopt;
    if (!std::equal(header_.begin(), header_.begin() + kCommentAt, head.begin())) {
      return std::nullopt;
    }
    std::int64_t exifLength = 0;
    Bytes comment;
    if (head[kCommentAt] == 0xFF && head[kCommentAt + 1] == 0xE1) {
      // An Exif segment of ours comes before the comment.
      const std::size_t length = static_cast<std::size_t>(head[22]) << 8 | head[23];
      if (length < 2 + kExifName.size() || Chars(head, 24, kExifName.size()) != kExifName) {
        return std::nullopt;
      }
      exifLength = 2 + static_cast<std::int64_t>(length);
      (void)file.Read(static_cast<std::int64_t>(kCommentAt) + exifLength, kCommentLength, comment);
    } else {
      comment.assign(head.begin() + kCommentAt, head.end());
    }
    if (comment.size() < kCommentLength) return std::nullopt;
    if (!std::equal(comment.begin(), comment.begin() + kTextInComment,
                    header_.begin() + kCommentAt) ||
        !std::equal(comment.end() - 3, comment.end(), header_.end() - 3)) {
      return std::nullopt;
    }
    streamAt = static_cast<std::int64_t>(kJpegHeaderLength) + exifLength;
    return tovrex::KeyOf(PictureFormat::Jpeg, file.Size() - exifLength,
                         Chars(comment, kTextInComment, kComparedTextLength));
  }

  Bytes header_;
};

// The cells of each key the listed pictures have.
std::unordered_map<std::string, std::vector<CellNumber>> CellsOfKeys(const PictureTable& pictures) {
  std::unordered_map<std::string, std::vector<CellNumber>> cellsOfKey;
  for (const CellNumber cell : AllCells()) {
    const Picture& picture = pictures[cell];
    if (picture.number == kNoPicture) continue;
    const std::int64_t size = picture.FileSize();
    if (picture.record) {
      // The comment of a JPEG file carries the information text.
      const std::string text = InfoText(*picture.record);
      cellsOfKey[KeyOf(PictureFormat::Jpeg, size,
                       std::string_view(text).substr(0, kComparedTextLength))]
          .push_back(cell);
    }
    const Bytes& record = picture.recordBytes;
    if (record.size() == kPictureRecordLength) {
      cellsOfKey[KeyOf(PictureFormat::Camera, size, Chars(record, 0, record.size()))].push_back(
          cell);
    }
  }
  return cellsOfKey;
}

// Walks the picture files of `folder` as the inventory looks at them.
FileResult WalkPictures(const std::string& folder,
                        const std::function<void(const TreeFile&)>& visit) {
  TreeWalk walk;
  walk.depth = kInventoryDepth;
  walk.extensions = kExtensions;
  const FileResult r = WalkFolderTree(folder, walk, [&](const TreeFile& file) {
    visit(file);
    return true;
  });
  // A folder not made yet holds nothing.
  if (!r && r.failureNumber == FailPathNotFound) {
    FileIdentity there;
    if (IsMissingFile(IdentityOf(folder, there))) return {};
  }
  return r;
}

// The candidate files of a cell: indices into the files found.
using Candidates = CellArray<std::vector<std::size_t>>;

// Gives each cell one of its candidate files, no file to two cells, as many
// cells as possible (augmenting paths; the lists are short).
class FileAssignment {
 public:
  FileAssignment(const Candidates& candidates, std::size_t files)
      : candidates_(candidates), owner_(files), seen_(files) {}

  void Assign() {
    for (const CellNumber cell : AllCells()) {
      if (!candidates_[cell].empty()) Augment(cell, cell);
    }
  }
  // The file of each cell, nothing for none.
  CellArray<std::optional<std::size_t>> FileOfCell() const {
    CellArray<std::optional<std::size_t>> file;
    for (std::size_t f = 0; f < owner_.size(); ++f) {
      if (owner_[f]) file[*owner_[f]] = f;
    }
    return file;
  }

 private:
  bool Augment(CellNumber cell, CellNumber round) {
    // A free file first: a cell served earlier keeps the file it has
    // unless that is the only way to find one for this cell.
    for (const std::size_t f : candidates_[cell]) {
      if (!owner_[f]) {
        seen_[f] = round;
        owner_[f] = cell;
        return true;
      }
    }
    for (const std::size_t f : candidates_[cell]) {
      if (seen_[f] == round) continue;
      seen_[f] = round;
      if (!owner_[f] || Augment(*owner_[f], round)) {
        owner_[f] = cell;
        return true;
      }
    }
    return false;
  }

  const Candidates& candidates_;
  std::vector<std::optional<CellNumber>> owner_;  // the cell of each file
  std::vector<std::optional<CellNumber>> seen_;   // the round that last looked at each file
};

}  // namespace

FolderInventory TakeFolderInventory(const std::string& folder, const PictureTable& pictures,
                                    PictureFormat preferred, const std::vector<std::string>& held) {
  const auto cellsOfKey = CellsOfKeys(pictures);
  FolderInventory inventory;
  if (cellsOfKey.empty()) return inventory;

  // Each format is matched by itself: a run needs the files of its formats.
  struct Format {
    std::vector<std::string> files;
    Candidates candidates;
  };
  Format formats[2];
  const FileIdentifier identifier;
  inventory.scan = WalkPictures(folder, [&](const TreeFile& file) {
    if (std::find(held.begin(), held.end(), file.RelativePath()) != held.end()) return;
    const auto key = identifier.KeyOf(file);
    if (!key) return;
    const auto found = cellsOfKey.find(key->key);
    if (found == cellsOfKey.end()) return;
    Format& f = formats[key->format == PictureFormat::Jpeg ? 0 : 1];
    for (const CellNumber cell : found->second) f.candidates[cell].push_back(f.files.size());
    f.files.push_back(file.RelativePath());
  });
  if (!inventory.scan) return inventory;

  for (Format& f : formats) {
    for (const CellNumber cell : AllCells()) {
      std::vector<std::size_t>& list = f.candidates[cell];
      std::sort(list.begin(), list.end(),
                [&](std::size_t a, std::size_t b) { return f.files[a] < f.files[b]; });
    }
    FileAssignment assignment(f.candidates, f.files.size());
    assignment.Assign();
    const CellArray<std::optional<std::size_t>> fileOfCell = assignment.FileOfCell();
    for (const CellNumber cell : AllCells()) {
      if (!fileOfCell[cell]) continue;
      PictureInFolder& in = inventory.cells[cell];
      (&f == &formats[0] ? in.jpeg : in.camera) = f.files[*fileOfCell[cell]];
    }
  }
  for (const CellNumber cell : AllCells()) {
    PictureInFolder& in = inventory.cells[cell];
    const PictureFormat other =
        preferred == PictureFormat::Jpeg ? PictureFormat::Camera : PictureFormat::Jpeg;
    in.format = !in.In(preferred).empty() ? preferred : other;
    in.file = in.In(in.format);
  }
  return inventory;
}

FileResult ListFolderPictures(const std::string& folder, const PictureTable& pictures,
                              std::vector<FolderPictureFile>& files) {
  files.clear();
  const auto cellsOfKey = CellsOfKeys(pictures);
  const FileIdentifier identifier;
  return WalkPictures(folder, [&](const TreeFile& file) {
    FolderPictureFile listed;
    listed.path = file.RelativePath();
    listed.format = NameEndsWithAny(listed.path, std::span(kExtensions).subspan(1))
                        ? PictureFormat::Camera
                        : PictureFormat::Jpeg;
    if (const auto key = identifier.KeyOf(file)) {
      listed.format = key->format;
      listed.streamAt = key->streamAt;
      const auto found = cellsOfKey.find(key->key);
      if (found != cellsOfKey.end()) listed.cells = found->second;
    }
    files.push_back(std::move(listed));
  });
}

}  // namespace tovrex
