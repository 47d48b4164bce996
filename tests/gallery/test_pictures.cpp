/*
 * Builds camera files byte by byte and derives from them what a written JPEG should hold.
 * CameraFile lays the fields into a zeroed record and appends the stream; the other two functions
 * start from its result, so the information text and the Exif segment come from decoding the same
 * record.
 */
#include "gallery/test_pictures.h"

#include <algorithm>

#include "camera/picture_record.h"
#include "camera/picture_table.h"
#include "pictures/exif_segment.h"
#include "pictures/jpeg_header.h"

namespace tovrex::testing {

Bytes CameraFile(const RecordFields& f, const Bytes& jpeg) {
  Bytes file(kPictureRecordLength, 0);
  const std::uint8_t signature[] = {0x10, 0x12, 0x00, 0x09, 0x10};
  std::copy(std::begin(signature), std::end(signature), file.begin());
  const std::size_t length = jpeg.size();
  // The length is big-endian in three bytes: 70000 is 0x011170 and gives 01, 11, 70.
  file[13] = static_cast<std::uint8_t>(length >> 16);
  file[14] = static_cast<std::uint8_t>(length >> 8);
  file[15] = static_cast<std::uint8_t>(length);
  file[27] = f.rotation;
  file[29] = f.quality;
  for (std::size_t i = 0; i < 19; ++i) {
    // Shorter text is padded with spaces to 19 characters, longer text is cut.
    file[52 + i] = i < f.text.size() ? static_cast<std::uint8_t>(f.text[i]) : ' ';
  }
  std::copy(f.shot.begin(), f.shot.end(), file.begin() + 76);
  std::copy(f.shot.begin(), f.shot.end(), file.begin() + 84);
  file[103] = f.shutter;
  file[118] = f.flash;
  file.insert(file.end(), jpeg.begin(), jpeg.end());
  return file;
}

std::string InfoTextOf(const RecordFields& fields, int cell) {
  PictureTable table;
  DecodeInto(table[CellNumber(cell)], CameraFile(fields, {}), CellNumber(cell));
  return table[CellNumber(cell)].Text();
}

Bytes ProgramJpeg(const RecordFields& fields, const Bytes& jpeg, int cell, bool exif) {
  Bytes file = CameraFile(fields, jpeg);
  InsertJpegHeader(file, InfoTextOf(fields, cell));
  if (exif) {
    InsertExifSegment(file,
                      ExifSegment(*DecodePictureRecord(CameraFile(fields, {}), CellNumber(cell))));
  }
  return file;
}

}  // namespace tovrex::testing
