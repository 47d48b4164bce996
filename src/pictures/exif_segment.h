#pragma once
// The Exif segment that JPEG output carries on request, so that photo
// programs find the shot time and the camera's settings: an APP1 segment
// right after the JFIF segment of the header (jpeg_header.h). The picture's
// comment and stream follow unchanged.

#include <cstddef>

#include "camera/picture_record.h"
#include "common/bytes.h"

namespace tovrex {

// Where the JFIF APP0 segment of the header ends and the Exif segment goes.
inline constexpr std::size_t kExifSegmentAt = 20;

// The APP1 segment (FF E1, its length, "Exif" 00 00 and the TIFF structure)
// of a picture, from its record: DateTime and
// DateTimeOriginal from the shot stamp (left out when it is no real date),
// Make "SONY" and Model "DSC-F1", ExposureTime from the shutter speed (left
// out for the automatic speed), Flash (fired or not), and the picture's
// 19-character record text as ImageDescription (a byte outside printable
// ASCII shown as "?"). Orientation is left out: the camera's rotation does
// not say which way is meant. Empty when it cannot be made.
Bytes ExifSegment(const PictureRecord& record);

// Puts `segment` into `firstBlock`, the first block of a JPEG output file,
// right after its JFIF segment; the bytes after it move back unchanged.
// Returns false and leaves the block as it is when the block does not begin
// with the header's JFIF segment or the segment is empty.
bool InsertExifSegment(Bytes& firstBlock, const Bytes& segment);

}  // namespace tovrex
