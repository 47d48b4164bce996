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

// Gives each cell one of its candidate files, no file to two cells, as many
// cells as possible (augmenting paths; the lists are short).
class FileAssignment {
 public:
  FileAssignment(const std::vector<std::vector<int>>& candidates, std::size_t files)
      : candidates_(candidates), owner_(files, 0), seen_(files, 0) {}

  void Assign() {
    for (int cell = 1; cell <= kCellCount; ++cell) {
      if (!candidates_[cell].empty()) Augment(cell, cell);
    }
  }
  // The file of each cell, -1 for none.
  std::vector<int> FileOfCell() const {
    std::vector<int> file(kCellCount + 1, -1);
    for (std::size_t f = 0; f < owner_.size(); ++f) {
      if (owner_[f] != 0) file[owner_[f]] = static_cast<int>(f);
    }
    return file;
  }

 private:
  bool Augment(int cell, int round) {
    // A free file first: a cell served earlier keeps the file it has
    // unless that is the only way to find one for this cell.
    for (const int f : candidates_[cell]) {
      if (owner_[f] == 0) {
        seen_[f] = round;
        owner_[f] = cell;
        return true;
      }
    }
    for (const int f : candidates_[cell]) {
      if (seen_[f] == round) continue;
      seen_[f] = round;
      if (owner_[f] == 0 || Augment(owner_[f], round)) {
        owner_[f] = cell;
        return true;
      }
    }
    return false;
  }

  const std::vector<std::vector<int>>& candidates_;
  std::vector<int> owner_;  // cell of each file, 0 for none
  std::vector<int> seen_;   // the round that last looked at each file
};

}  // namespace

FolderInventory TakeFolderInventory(const std::string& folder, const PictureTable& pictures,
                                    PictureFormat preferred, const std::vector<std::string>& held) {
  std::unordered_map<std::string, std::vector<int>> cellsOfKey;
  for (int cell = 1; cell <= kCellCount; ++cell) {
    if (pictures.PictureNumber[cell] == kNoPicture) continue;
    const std::int64_t size = pictures.PictureFileSize[cell];
    const std::string& text = pictures.PictureInfoText[cell];
    if (text.size() == kPictureInfoLength) {
      cellsOfKey[KeyOf(PictureFormat::Jpeg, size,
                       std::string_view(text).substr(0, kComparedTextLength))]
          .push_back(cell);
    }
    const Bytes& record = pictures.PictureRecord[cell];
    if (record.size() == kPictureRecordLength) {
      cellsOfKey[KeyOf(PictureFormat::Camera, size, Chars(record, 0, record.size()))].push_back(
          cell);
    }
  }

  FolderInventory inventory;
  if (cellsOfKey.empty()) return inventory;

  std::vector<PictureInFolder> files;
  std::vector<std::vector<int>> candidates(kCellCount + 1);
  const FileIdentifier identifier;
  inventory.scan = ScanFolder(folder, kExtensions, [&](const ScannedFile& file) {
    if (std::find(held.begin(), held.end(), file.Name()) != held.end()) return;
    const auto key = identifier.KeyOf(file);
    if (!key) return;
    const auto found = cellsOfKey.find(key->second);
    if (found == cellsOfKey.end()) return;
    for (const int cell : found->second) candidates[cell].push_back(static_cast<int>(files.size()));
    files.push_back({file.Name(), key->first});
  });
  if (!inventory.scan) return inventory;

  for (std::vector<int>& list : candidates) {
    std::sort(list.begin(), list.end(), [&](int a, int b) {
      const bool aFirst = files[a].format == preferred;
      const bool bFirst = files[b].format == preferred;
      if (aFirst != bFirst) return aFirst;
      return files[a].file < files[b].file;
    });
  }
  FileAssignment assignment(candidates, files.size());
  assignment.Assign();
  const std::vector<int> fileOfCell = assignment.FileOfCell();
  for (int cell = 1; cell <= kCellCount; ++cell) {
    if (fileOfCell[cell] >= 0) inventory.cells[cell] = files[fileOfCell[cell]];
  }
  return inventory;
}

}  // namespace tovrex
