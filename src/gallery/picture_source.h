#pragma once
// What a picture file of the folder is, told by its first bytes: a JPEG file
// this program wrote (its comment carries the picture's information text), a
// camera file (its picture record, then the JPEG stream), a JPEG file from
// elsewhere, or none of these.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "camera/picture_record.h"
#include "common/bytes.h"

namespace tovrex {

enum class SourceKind {
  ProgramJpeg,  // written by the program: the JFIF header and "SHOT:" comment
  CameraFile,   // the 124-byte picture record and the JPEG stream
  OtherJpeg,    // a JPEG stream from elsewhere: shown with its name only
  NotAPicture,  // neither: shown with its name, without a thumbnail
};

struct PictureSource {
  SourceKind kind = SourceKind::NotAPicture;
  // The record of a camera file, or the one a program JPEG's comment gives
  // (nothing when its text is none the program writes).
  std::optional<PictureRecord> record;
  std::int64_t jpegAt = 0;   // where the JPEG stream begins in the file
  bool numberKnown = false;  // the record's number is the picture's (a JPEG's comment)
};

// How many first bytes IdentifySource wants; more are asked of `readAt` only
// when an Exif segment pushes the comment further.
inline constexpr std::size_t kSourceHeadLength = 4096;

// `head`: the first bytes of the file (up to kSourceHeadLength); `readAt`
// reads `length` bytes at `offset` (fewer at the end).
PictureSource IdentifySource(
    const Bytes& head, const std::function<Bytes(std::int64_t offset, std::size_t length)>& readAt);

}  // namespace tovrex
