/*
 * Turns a picture's record into an Exif APP1 segment and puts it into the start of a JPEG stream.
 * ExifSegment fills an ExifBuilder tag by tag, each tag passing through Add, then has Save
 * serialize the structure and wraps it in a marker and length. The builder remembers a failed tag,
 * so no call needs its own check: the result is simply empty, and InsertExifSegment refuses an
 * empty segment. Shot time and exposure are left out when the record yields none.
 */
#include "pictures/exif_segment.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pictures/jpeg_header.h"

namespace tovrex {
namespace {

constexpr ExifByteOrder kByteOrder = EXIF_BYTE_ORDER_INTEL;
// The segment's 16-bit length counts its own two bytes, which leaves 65533 for the data.
constexpr std::size_t kLargestSegmentData = 0xFFFF - 2;

// Exif text is 7-bit ASCII ending in a zero byte.
std::string AsciiOf(std::string_view text) {
  std::string ascii(text);
  for (char& c : ascii) {
    // Each byte is replaced by itself, so a two-byte character becomes two question marks and the
    // length stays the same.
    if (c < 0x20 || c > 0x7E) c = '?';
  }
  return ascii;
}

// Owns what libexif hands out.
struct ExifDataDeleter {
  void operator()(ExifData* data) const { exif_data_unref(data); }
};

class ExifBuilder {
 public:
  ExifBuilder() : mem_(exif_mem_new_default()), data_(exif_data_new_mem(mem_)) {
    if (data_) {
      // Nothing is added that was not asked for (the library would fill in
      // tags of its own, Orientation among them).
      exif_data_unset_option(data_.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
      exif_data_set_byte_order(data_.get(), kByteOrder);
    }
  }
  ~ExifBuilder() {
    if (mem_) exif_mem_unref(mem_);
  }
  ExifBuilder(const ExifBuilder&) = delete;
  ExifBuilder& operator=(const ExifBuilder&) = delete;

  bool Ready() const { return mem_ && data_; }

  void Ascii(ExifIfd ifd, ExifTag tag, std::string_view text) {
    const std::string ascii = AsciiOf(text);
    // The extra component is the closing zero: a 19-character date takes 20.
    if (ExifEntry* e = Add(ifd, tag, EXIF_FORMAT_ASCII, ascii.size() + 1)) {
      std::copy(ascii.begin(), ascii.end(), e->data);
      e->data[ascii.size()] = 0;
    }
  }
  // No closing zero is added, so "0220" takes exactly 4 bytes.
  void Undefined(ExifIfd ifd, ExifTag tag, std::string_view bytes) {
    if (ExifEntry* e = Add(ifd, tag, EXIF_FORMAT_UNDEFINED, bytes.size())) {
      std::copy(bytes.begin(), bytes.end(), e->data);
    }
  }
  void Short(ExifIfd ifd, ExifTag tag, ExifShort value) {
    // The entry holds raw bytes, so they must be in the byte order that was set on data_.
    if (ExifEntry* e = Add(ifd, tag, EXIF_FORMAT_SHORT, 1))
      exif_set_short(e->data, kByteOrder, value);
  }
  void Rational(ExifIfd ifd, ExifTag tag, ExifRational value) {
    if (ExifEntry* e = Add(ifd, tag, EXIF_FORMAT_RATIONAL, 1)) {
      exif_set_rational(e->data, kByteOrder, value);
    }
  }

  // "Exif" 00 00 and the TIFF structure; empty when it cannot be made.
  Bytes Save() {
    // One failed tag gives up the whole structure rather than saving it incomplete.
    if (failed_) return {};
    unsigned char* saved = nullptr;
    unsigned int size = 0;
    exif_data_save_data(data_.get(), &saved, &size);
    Bytes bytes(saved, saved + (saved ? size : 0));
    if (saved) exif_mem_free(mem_, saved);
    return bytes;
  }

 private:
  // Returns an entry owned by data_, with a buffer of the right size for the caller to fill. Add a
  // tag only once per folder of tags: the library ignores a second one, and the release at the end
  // would then free the entry being returned.
  ExifEntry* Add(ExifIfd ifd, ExifTag tag, ExifFormat format, std::size_t components) {
    if (failed_) return nullptr;
    ExifEntry* e = exif_entry_new_mem(mem_);
    const std::size_t size = exif_format_get_size(format) * components;
    // The library counts in 32 bits; a larger entry is no entry of ours.
    unsigned char* bytes =
        e && size <= std::numeric_limits<ExifLong>::max()
            ? static_cast<unsigned char*>(exif_mem_alloc(mem_, static_cast<ExifLong>(size)))
            : nullptr;
    if (!bytes) {
      if (e) exif_entry_unref(e);
      failed_ = true;
      return nullptr;
    }
    e->tag = tag;
    e->format = format;
    e->components = components;
    e->data = bytes;
    e->size = static_cast<unsigned int>(size);
    exif_content_add_entry(data_->ifd[ifd], e);
    exif_entry_unref(e);  // the folder of tags holds it now
    return e;
  }

  // Must stay declared before data_, whose initializer uses it. The library counts references, so
  // the destructor can give up this one while data_ still holds its own.
  ExifMem* mem_;
  std::unique_ptr<ExifData, ExifDataDeleter> data_;
  bool failed_ = false;
};

std::string ExifDateTime(const LocalDateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

}  // namespace

Bytes ExifSegment(const PictureRecord& record) {
  ExifBuilder exif;
  if (!exif.Ready()) return {};
  const std::optional<LocalDateTime> shot = ShotTime(record);

  // Each folder of tags in ascending tag order, as the format wants it.
  exif.Ascii(EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION, record.text);
  exif.Ascii(EXIF_IFD_0, EXIF_TAG_MAKE, "SONY");
  exif.Ascii(EXIF_IFD_0, EXIF_TAG_MODEL, "DSC-F1");
  if (shot) exif.Ascii(EXIF_IFD_0, EXIF_TAG_DATE_TIME, ExifDateTime(*shot));

  if (const std::optional<Exposure> exposure = ExposureOf(record.shutter)) {
    exif.Rational(EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME,
                  ExifRational{exposure->numerator, exposure->denominator});
  }
  exif.Undefined(EXIF_IFD_EXIF, EXIF_TAG_EXIF_VERSION, "0220");
  if (shot) exif.Ascii(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, ExifDateTime(*shot));
  exif.Short(EXIF_IFD_EXIF, EXIF_TAG_FLASH, record.flash ? 0x0001 : 0x0000);

  const Bytes data = exif.Save();
  if (data.empty() || data.size() > kLargestSegmentData) return {};
  // For 300 bytes of data the length is 302, or 0x012E, stored high byte first as 01 2E whatever
  // the byte order inside the data.
  const std::size_t length = data.size() + 2;
  Bytes segment{0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8),
                static_cast<std::uint8_t>(length & 0xFF)};
  return Append(segment, data);
}

bool InsertExifSegment(Bytes& firstBlock, const Bytes& segment) {
  if (segment.empty() || firstBlock.size() < kExifSegmentAt) return false;
  // The bytes before the insertion point must match those of a header made by JpegHeader;
  // otherwise the block is left untouched.
  const Bytes jfif = JpegHeader({});
  if (!std::equal(jfif.begin(), jfif.begin() + kExifSegmentAt, firstBlock.begin())) return false;
  firstBlock.insert(firstBlock.begin() + kExifSegmentAt, segment.begin(), segment.end());
  return true;
}

}  // namespace tovrex
