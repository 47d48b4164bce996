// DecodePictureRecord on any first block of a camera file.
//
// Input:
//   byte 0  the cell number (0 and 111 to 255 are no cells)
//   rest    the block data: the first bytes of the camera file

#include "camera/picture_record.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "camera/picture_table.h"
#include "fuzz_check.h"

namespace {

using tovrex::Bytes;

// A decoded size cannot be negative, since the three length bytes plus 124 give at least 124, so
// -7 still in place means the record was not overwritten.
constexpr std::int32_t kUntouchedSize = -7;

bool Untouched(const tovrex::Picture& picture) {
  return picture.record && picture.record->fileSize == kUntouchedSize &&
         picture.recordBytes.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::optional<tovrex::CellNumber> cell = tovrex::CellNumber::Of(data[0]);
  if (!cell) return 0;
  const Bytes block(data + 1, data + size);

  tovrex::Picture picture;
  // The record is planted before the call so that a failed decode that clears or replaces it shows
  // up.
  picture.record = tovrex::PictureRecord{};
  picture.record->fileSize = kUntouchedSize;
  const tovrex::ResultCode result = tovrex::DecodeInto(picture, block, *cell);

  FUZZ_CHECK(result == tovrex::ResultOk || result == tovrex::ResultHeader, "decoding gives 0 or 8");
  if (result != tovrex::ResultOk) {
    FUZZ_CHECK(Untouched(picture), "a wrong record changes nothing");
    return 0;
  }

  const std::string text = picture.Text();
  // The length is checked first because the checks below index the block, up to block[15].
  FUZZ_CHECK(block.size() >= tovrex::kDecodedRecordLength, "a decoded record holds every field");
  FUZZ_CHECK(block[0] == 0x10 && block[1] == 0x12 && block[2] == 0x00 && block[3] == 0x09 &&
                 block[4] == 0x10,
             "a decoded record has the signature");
  FUZZ_CHECK(text.size() == tovrex::kPictureInfoLength, "the information text has 94 characters");
  FUZZ_CHECK(text.compare(42, 5, "EDIT:") == 0, "the edit stamp follows EDIT: at 43");
  // Adding 1000 and dropping the first digit pads to three digits: cell 7 gives "1007", then
  // "007". Offset 91 plus 3 reaches the end at 94.
  FUZZ_CHECK(text.compare(91, 3, std::to_string(1000 + cell->Number()).substr(1)) == 0,
             "the text ends in the cell number");
  const std::optional<tovrex::PictureRecord> read = tovrex::ParseInfoText(text);
  FUZZ_CHECK(read.has_value() && tovrex::InfoText(*read) == text,
             "the information text reads back into the record it was made from");
  // Most significant byte first: 00 12 34 is 4660, so the file size must be 4784. The bytes widen
  // to int before the shifts, and 24 bits cannot overflow it.
  const std::int32_t jpegLength = block[13] << 16 | block[14] << 8 | block[15];
  FUZZ_CHECK(picture.FileSize() == jpegLength + 124, "the file is record and stream");
  return 0;
}
