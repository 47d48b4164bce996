#include "pictures/folder_inventory.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "camera/picture_record.h"
#include "pictures/exif_segment.h"
#include "pictures/jpeg_header.h"
#include "platform/folder_scan.h"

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

class FileIdentifier {
 public:
  FileIdentifier() : header_(JpegHeader({})) {}

  // The key of the picture a file holds, or nothing when it holds none.
  std::optional<std::pair<PictureFormat, std::string>> KeyOf(const ScannedFile& file) const {
    const Bytes head = file.Read(0, kJpegHeaderLength);
    if (auto key = JpegKey(file, head)) return std::pair{PictureFormat::Jpeg, std::move(*key)};
    if (head.size() < kPictureRecordLength) return std::nullopt;
    return std::pair{PictureFormat::Camera, tovrex::KeyOf(PictureFormat::Camera, file.Size(),
                                                          Chars(head, 0, kPictureRecordLength))};
  }

 private:
  std::optional<std::string> JpegKey(const ScannedFile& file, const Bytes& head) const {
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
      comment = file.Read(kCommentAt + exifLength, kCommentLength);
    } else {
      comment.assign(head.begin() + kCommentAt, head.end());
    }
    if (comment.size() < kCommentLength) return std::nullopt;
    if (!std::equal(comment.begin(), comment.begin() + kTextInComment,
                    header_.begin() + kCommentAt) ||
        !std::equal(comment.end() - 3, comment.end(), header_.end() - 3)) {
      return std::nullopt;
    }
    return tovrex::KeyOf(PictureFormat::Jpeg, file.Size() - exifLength,
                         Chars(comment, kTextInComment, kComparedTextLength));
  }

  Bytes header_;
};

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

  FolderInventory inventory;
  if (cellsOfKey.empty()) return inventory;

  std::vector<PictureInFolder> files;
  Candidates candidates;
  const FileIdentifier identifier;
  inventory.scan = ScanFolder(folder, kExtensions, [&](const ScannedFile& file) {
    if (std::find(held.begin(), held.end(), file.Name()) != held.end()) return;
    const auto key = identifier.KeyOf(file);
    if (!key) return;
    const auto found = cellsOfKey.find(key->second);
    if (found == cellsOfKey.end()) return;
    for (const CellNumber cell : found->second) candidates[cell].push_back(files.size());
    files.push_back({file.Name(), key->first});
  });
  if (!inventory.scan) return inventory;

  for (const CellNumber cell : AllCells()) {
    std::vector<std::size_t>& list = candidates[cell];
    std::sort(list.begin(), list.end(), [&](std::size_t a, std::size_t b) {
      const bool aFirst = files[a].format == preferred;
      const bool bFirst = files[b].format == preferred;
      if (aFirst != bFirst) return aFirst;
      return files[a].file < files[b].file;
    });
  }
  FileAssignment assignment(candidates, files.size());
  assignment.Assign();
  const CellArray<std::optional<std::size_t>> fileOfCell = assignment.FileOfCell();
  for (const CellNumber cell : AllCells()) {
    if (fileOfCell[cell]) inventory.cells[cell] = files[*fileOfCell[cell]];
  }
  return inventory;
}

}  // namespace tovrex
