#include "gallery/picture_source.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "pictures/exif_segment.h"
#include "pictures/jpeg_header.h"

namespace tovrex {
namespace {

constexpr std::size_t kCommentLength = kJpegHeaderLength - kExifSegmentAt;  // FF FE .. 1A 20 00
constexpr std::size_t kTextInComment = 9;                                   // FF FE 00 68 "SHOT:"
constexpr std::string_view kExifName{"Exif\0\0", 6};

bool StartsJpeg(const Bytes& bytes, std::size_t at) {
  return bytes.size() >= at + 3 && bytes[at] == 0xFF && bytes[at + 1] == 0xD8 &&
         bytes[at + 2] == 0xFF;
}

// The information text of a JPEG file the program wrote, or nothing.
std::optional<std::string> ProgramText(
    const Bytes& head, const std::function<Bytes(std::int64_t, std::size_t)>& readAt) {
  static const Bytes header = JpegHeader({});
  if (head.size() < kJpegHeaderLength ||
      !std::equal(header.begin(), header.begin() + kExifSegmentAt, head.begin())) {
    return std::nullopt;
  }
  std::size_t commentAt = kExifSegmentAt;
  if (head[kExifSegmentAt] == 0xFF && head[kExifSegmentAt + 1] == 0xE1) {
    // The Exif segment the program puts between the JFIF segment and the comment.
    const std::size_t length =
        static_cast<std::size_t>(head[kExifSegmentAt + 2]) << 8 | head[kExifSegmentAt + 3];
    if (length < 2 + kExifName.size() ||
        !std::equal(kExifName.begin(), kExifName.end(), head.begin() + kExifSegmentAt + 4)) {
      return std::nullopt;
    }
    commentAt += 2 + length;
  }
  Bytes comment;
  if (commentAt + kCommentLength <= head.size()) {
    comment.assign(head.begin() + static_cast<std::ptrdiff_t>(commentAt),
                   head.begin() + static_cast<std::ptrdiff_t>(commentAt + kCommentLength));
  } else {
    comment = readAt(static_cast<std::int64_t>(commentAt), kCommentLength);
  }
  if (comment.size() != kCommentLength ||
      !std::equal(comment.begin(), comment.begin() + kTextInComment,
                  header.begin() + kExifSegmentAt) ||
      !std::equal(comment.end() - 3, comment.end(), header.end() - 3)) {
    return std::nullopt;
  }
  return std::string(comment.begin() + kTextInComment, comment.end() - 3);
}

}  // namespace

PictureSource IdentifySource(const Bytes& head,
                             const std::function<Bytes(std::int64_t, std::size_t)>& readAt) {
  PictureSource source;
  if (StartsJpeg(head, 0)) {
    if (const std::optional<std::string> text = ProgramText(head, readAt)) {
      source.kind = SourceKind::ProgramJpeg;
      source.record = ParseInfoText(*text);
      source.numberKnown = true;
    } else {
      source.kind = SourceKind::OtherJpeg;
    }
    return source;
  }
  // A camera file: its record decoded as the listing decodes it. The record
  // carries no number of its own; the one the decoder gives it is not the
  // picture's.
  if (std::optional<PictureRecord> record = DecodePictureRecord(head, CellNumber::First())) {
    source.kind = SourceKind::CameraFile;
    source.record = std::move(record);
    source.jpegAt = static_cast<std::int64_t>(kPictureRecordLength);
  }
  return source;
}

}  // namespace tovrex
