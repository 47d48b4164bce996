#pragma once
// What a picture file of the folder is, told by its first bytes: a JPEG file
// this program wrote (its comment carries the picture's information text), a
// camera file (its picture record, then the JPEG stream), a JPEG file from
// elsewhere, or none of these.

#include <cstdint>
#include <functional>
#include <string>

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
  std::string infoText;      // 94 characters for a program JPEG or a camera file
  std::int64_t jpegAt = 0;   // where the JPEG stream begins in the file
  bool numberKnown = false;  // the text's last three characters are the picture's number
};

// How many first bytes IdentifySource wants; more are asked of `readAt` only
// when an Exif segment pushes the comment further.
inline constexpr std::size_t kSourceHeadLength = 4096;

// `head`: the first bytes of the file (up to kSourceHeadLength); `readAt`
// reads `length` bytes at `offset` (fewer at the end).
PictureSource IdentifySource(
    const Bytes& head, const std::function<Bytes(std::int64_t offset, std::size_t length)>& readAt);

}  // namespace tovrex
