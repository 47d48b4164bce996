/*
 * Makes a camera file out of a picture number and a wanted size. The pattern and the record's
 * traits are computed from the number, so nothing is stored between calls. GenerateCameraFile
 * encodes a pattern once to learn its natural length; the first one that fits is encoded again
 * with padding, behind a record that states the padded length. kSizes has to run from large to
 * small, as both the search and SmallestCameraFile rely on that order.
 */
#include "picture.h"

#include <cstdio>

#include "jpeg_encoder.h"

namespace tovrex::emulator {

namespace {

struct Stamp {
  int year = 1997, month = 5, day = 23, hour = 14, minute = 7, second = 41;
};

int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Counts forward only, so `seconds` must not be negative. Picture 1 adds 26:13:07 to 14:07:41 on
// 23 May, which makes 40:20:48: one day is carried and the stamp reads 24 May, 16:20:48.
Stamp AddSeconds(Stamp stamp, long seconds) {
  long total = stamp.hour * 3600L + stamp.minute * 60L + stamp.second + seconds;
  long days = total / 86400;
  total %= 86400;
  stamp.hour = static_cast<int>(total / 3600);
  stamp.minute = static_cast<int>(total / 60 % 60);
  stamp.second = static_cast<int>(total % 60);
  while (days-- > 0) {
    if (++stamp.day > DaysIn(stamp.year, stamp.month)) {
      stamp.day = 1;
      if (++stamp.month > 12) {
        stamp.month = 1;
        ++stamp.year;
      }
    }
  }
  return stamp;
}

std::array<std::uint8_t, 6> StampBytes(const Stamp& stamp) {
  return {static_cast<std::uint8_t>(stamp.year % 100), static_cast<std::uint8_t>(stamp.month),
          static_cast<std::uint8_t>(stamp.day),        static_cast<std::uint8_t>(stamp.hour),
          static_cast<std::uint8_t>(stamp.minute),     static_cast<std::uint8_t>(stamp.second)};
}

RgbImage PatternFor(int number, int width, int height) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.rgb.resize(image.Size());
  const int blue = (number * 53) % 256;
  const int stripe = (number % 4 + 2) * 8;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &image.rgb[image.Offset(x, y)];
      int r = width > 1 ? x * 255 / (width - 1) : 128;
      int g = height > 1 ? y * 255 / (height - 1) : 128;
      int b = blue;
      // Inverts red and blue in every second diagonal band. Bands are 16 to 40 pixels wide for
      // numbers from 0 up, so the 8x8 picture, where x + y ends at 14, shows none.
      if ((x + y) / stripe % 2 == 1) {
        r = 255 - r;
        b = 255 - b;
      }
      p[0] = static_cast<std::uint8_t>(r);
      p[1] = static_cast<std::uint8_t>(g);
      p[2] = static_cast<std::uint8_t>(b);
    }
  }
  return image;
}

// Picture sizes tried from the largest down until the stream fits.
constexpr int kSizes[][2] = {{160, 120}, {64, 48}, {16, 16}, {8, 8}};

}  // namespace

PictureTraits TraitsFor(int number) {
  static constexpr std::uint8_t kRotation[] = {0, 1, 0, 3, 2};
  static constexpr std::uint8_t kQuality[] = {0x33, 0x17, 0x08};
  static constexpr std::uint8_t kShutter[] = {0x4F, 0x98, 0x1D, 0xEB, 0x81, 0x87, 0xE5, 0x23, 0x00};
  // Unsigned, so that the remainders below are valid table indexes for a negative number too.
  // Number 7 gives indexes 2, 1 and 7: rotation 0, quality 0x17, shutter 0x23, and no flash, as 7
  // % 4 is 3.
  const unsigned n = static_cast<unsigned>(number);
  PictureTraits traits;
  traits.rotation = kRotation[n % 5];
  traits.quality = kQuality[n % 3];
  traits.shutter = kShutter[n % 9];
  traits.flash = n % 4 == 1 ? 1 : 0;
  const Stamp shot = AddSeconds(Stamp{}, static_cast<long>(n) * (26 * 3600L + 13 * 60 + 7));
  traits.shot = StampBytes(shot);
  traits.edit = StampBytes(n % 3 == 0 ? AddSeconds(shot, 86400L + 1500) : shot);
  char text[20];
  // The remainder keeps the number to three digits, so the text is exactly 19 characters and fills
  // the buffer with its terminator.
  std::snprintf(text, sizeof text, "SONY DSC-F1 No.%03u ", n % 1000);
  traits.text = text;
  return traits;
}

Bytes BuildPictureRecord(const PictureTraits& traits, std::uint32_t jpeg_length) {
  Bytes record(kRecordSize, 0x00);
  const std::uint8_t signature[] = {0x10, 0x12, 0x00, 0x09, 0x10};
  std::copy(std::begin(signature), std::end(signature), record.begin());
  // High byte first; bits above the 24th are lost, so the caller has to keep to kMaxJpegLength. A
  // 20480-byte file has 20356 bytes of JPEG, stored as 00 4F 84.
  record[13] = static_cast<std::uint8_t>(jpeg_length >> 16);
  record[14] = static_cast<std::uint8_t>(jpeg_length >> 8);
  record[15] = static_cast<std::uint8_t>(jpeg_length);
  record[27] = traits.rotation;
  record[29] = traits.quality;
  for (std::size_t i = 0; i < 19; ++i)
    record[52 + i] = i < traits.text.size() ? static_cast<std::uint8_t>(traits.text[i]) : ' ';
  std::copy(traits.shot.begin(), traits.shot.end(), record.begin() + 76);
  std::copy(traits.edit.begin(), traits.edit.end(), record.begin() + 84);
  record[103] = traits.shutter;
  record[118] = traits.flash;
  return record;
}

std::optional<Bytes> GenerateCameraFile(int number, std::size_t file_size) {
  // The sizes are unsigned: the first test has to come before the subtraction, which would
  // otherwise wrap to a huge value.
  if (file_size < kRecordSize || file_size - kRecordSize > kMaxJpegLength) return std::nullopt;
  const std::size_t jpeg_length = file_size - kRecordSize;
  for (const auto& size : kSizes) {
    const RgbImage image = PatternFor(number, size[0], size[1]);
    const std::size_t natural = EncodeBaselineJpeg(image).size();
    if (natural > jpeg_length) continue;
    Bytes file = BuildPictureRecord(TraitsFor(number), static_cast<std::uint32_t>(jpeg_length));
    const Bytes jpeg = EncodeBaselineJpeg(image, jpeg_length - natural);
    file.insert(file.end(), jpeg.begin(), jpeg.end());
    return file;
  }
  return std::nullopt;
}

std::size_t SmallestCameraFile() {
  const auto& smallest = kSizes[std::size(kSizes) - 1];
  return kRecordSize + EncodeBaselineJpeg(PatternFor(0, smallest[0], smallest[1])).size();
}

}  // namespace tovrex::emulator
