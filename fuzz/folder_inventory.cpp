// TakeFolderInventory on any file in the output folder, and the Exif segment
// of any picture record.
//
// Input:
//   byte 0  bit 0: the file is named ".pmp" (else ".jpg"); bit 1: the
//           extension in upper case
//   rest    the bytes of the file
//
// The camera lists the same picture in cells 1 and 2. Whatever the file
// holds, it stands for one cell at most, the lower one first, and only when
// it is a true copy: a camera file of the picture's size with its record, or
// a JPEG file with the JFIF header, perhaps an Exif segment, and the
// picture's text in its comment, as long as the camera file plus the Exif
// segment. When the file's first bytes decode as a picture record, the Exif
// segment of that record is a well-formed APP1 segment or nothing.

#include "pictures/folder_inventory.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "camera/picture_record.h"
#include "camera/picture_table.h"
#include "fuzz_check.h"
#include "pictures/exif_segment.h"
#include "pictures/jpeg_header.h"
#include "scratch_folder.h"

namespace {

using tovrex::Bytes;

constexpr std::int32_t kCameraFileSize = 300;

// The camera file of the listed picture.
Bytes CameraFile() {
  Bytes b(kCameraFileSize, 0x5A);
  std::fill(b.begin(), b.begin() + 124, 0x00);
  const std::uint8_t signature[] = {0x10, 0x12, 0x00, 0x09, 0x10};
  std::copy(std::begin(signature), std::end(signature), b.begin());
  b[15] = kCameraFileSize - 124;
  b[29] = 0x17;
  for (int i = 0; i < 19; ++i) b[52 + i] = static_cast<std::uint8_t>('A' + i);
  const std::uint8_t shot[] = {97, 5, 23, 14, 7, 41};
  std::copy(std::begin(shot), std::end(shot), b.begin() + 76);
  std::copy(std::begin(shot), std::end(shot), b.begin() + 84);
  b[103] = 0x4F;
  b[124] = 0xFF;
  b[125] = 0xD8;
  b[b.size() - 2] = 0xFF;
  b[b.size() - 1] = 0xD9;
  return b;
}

bool Equal(const Bytes& bytes, std::size_t at, const Bytes& other, std::size_t from,
           std::size_t length) {
  return bytes.size() >= at + length && other.size() >= from + length &&
         std::equal(bytes.begin() + at, bytes.begin() + at + length, other.begin() + from);
}

void CheckExifOf(const Bytes& file) {
  if (file.size() < 160) return;
  tovrex::PictureTable table;
  if (tovrex::DecodeInto(table[tovrex::CellNumber(3)], Bytes(file.begin(), file.begin() + 160),
                         tovrex::CellNumber(3)) != tovrex::ResultOk) {
    return;
  }
  const std::string info = table[tovrex::CellNumber(3)].Text();
  const Bytes segment = tovrex::ExifSegment(*table[tovrex::CellNumber(3)].record);
  if (segment.empty()) return;
  FUZZ_CHECK(segment.size() >= 10 && segment[0] == 0xFF && segment[1] == 0xE1,
             "the segment is an APP1 segment");
  FUZZ_CHECK((std::size_t{segment[2]} << 8 | segment[3]) == segment.size() - 2,
             "its length counts all of it but the marker");
  Bytes block = tovrex::JpegHeader(info);
  FUZZ_CHECK(tovrex::InsertExifSegment(block, segment), "the header takes the segment");
  FUZZ_CHECK(block.size() == tovrex::kJpegHeaderLength + segment.size(),
             "the header grows by the segment");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string name = data[0] & 1 ? "copy.pmp" : "copy.jpg";
  if (data[0] & 2) name = name.substr(0, 5) + (data[0] & 1 ? "PMP" : "JPG");
  const Bytes file(data + 1, data + size);

  static const Bytes camera = CameraFile();
  tovrex::PictureTable table;
  for (int cell : {1, 2}) {
    table[tovrex::CellNumber(cell)].number = 40 + cell;
    FUZZ_CHECK(tovrex::DecodeInto(table[tovrex::CellNumber(cell)],
                                  Bytes(camera.begin(), camera.begin() + 160),
                                  tovrex::CellNumber(cell)) == tovrex::ResultOk,
               "the listed picture decodes");
  }

  tovrex::fuzzing::ClearScratchFolder();
  tovrex::fuzzing::WriteScratchFile(name, file.data(), file.size());
  const tovrex::FolderInventory inventory = tovrex::TakeFolderInventory(
      tovrex::fuzzing::ScratchFolder(), table, tovrex::PictureFormat::Jpeg);
  FUZZ_CHECK(inventory.scan.ok, "the scratch folder can be read");
  FUZZ_CHECK(!inventory.Has(tovrex::CellNumber(2)),
             "one file stands for one cell, the lower first");
  for (int cell = 3; cell <= tovrex::kCellCount; ++cell) {
    FUZZ_CHECK(!inventory.Has(tovrex::CellNumber(cell)), "only listed cells have files");
  }

  if (inventory.Has(tovrex::CellNumber(1))) {
    FUZZ_CHECK(inventory.cells[tovrex::CellNumber(1)].file == name,
               "the file is the one in the folder");
    const std::string info = table[tovrex::CellNumber(1)].Text();
    if (inventory.cells[tovrex::CellNumber(1)].format == tovrex::PictureFormat::Camera) {
      FUZZ_CHECK(file.size() == camera.size(), "a camera copy has the camera file's size");
      FUZZ_CHECK(Equal(file, 0, camera, 0, 124), "a camera copy has the picture's record");
    } else {
      const Bytes header = tovrex::JpegHeader(info);
      FUZZ_CHECK(Equal(file, 0, header, 0, 20), "a JPEG copy begins with the JFIF segment");
      std::size_t exif = 0;
      if (file[20] == 0xFF && file[21] == 0xE1) exif = 2 + (std::size_t{file[22]} << 8 | file[23]);
      FUZZ_CHECK(file.size() == camera.size() + exif,
                 "a JPEG copy is as long as the camera file and its Exif segment");
      FUZZ_CHECK(Equal(file, 20 + exif, header, 20, 9), "the comment begins as the header's");
      FUZZ_CHECK(Equal(file, 29 + exif, header, 29, 91), "the comment has the picture's text");
      FUZZ_CHECK(Equal(file, 123 + exif, header, 123, 3), "the comment ends as the header's");
    }
  }

  CheckExifOf(file);
  return 0;
}
