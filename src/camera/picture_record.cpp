/*
 * Turns the raw record at the head of a picture file into a PictureRecord, and converts that
 * record to and from a one-line information text. Decoding checks signature and length first, then
 * picks fields from fixed offsets and maps their codes to enums. The text has no field lengths in
 * it: InfoText writes pieces of fixed width and ParseInfoText takes them back by position, so the
 * two must change together. Separate helpers turn stamps into calendar times and shutter speeds
 * into fractions.
 */
#include "camera/picture_record.h"

#include <algorithm>
#include <span>

#include "common/debug_output.h"

namespace tovrex {
namespace {

constexpr std::array<std::uint8_t, 5> kRecordSignature{0x10, 0x12, 0x00, 0x09, 0x10};

// Where the fields are in the record.
constexpr std::size_t kJpegLengthAt = 13;
constexpr std::size_t kRotationAt = 27;
constexpr std::size_t kQualityAt = 29;
constexpr std::size_t kRecordTextAt = 52;
constexpr std::size_t kRecordTextLength = 19;
constexpr std::size_t kShotStampAt = 76;
constexpr std::size_t kEditStampAt = 84;
constexpr std::size_t kShutterSpeedAt = 103;
// The highest offset read here: a record needs at least 119 bytes, and the length check in
// DecodePictureRecord has to cover that.
constexpr std::size_t kFlashAt = 118;

// The codes of the record's tables, in the order of their enums.
constexpr std::uint8_t kQualityCodes[] = {0x08, 0x17, 0x33};
constexpr std::uint8_t kShutterCodes[] = {0x23, 0x87, 0xEB, 0x4F, 0x98, 0x1D, 0x81, 0xE5};

// The information text, piece by piece: what InfoText() writes and
// ParseInfoText() reads.
constexpr std::string_view kEditMark = "EDIT:";
constexpr std::size_t kStampLength = 18;
// Only the separators of this pattern are compared; the zeros mark where digits stand.
constexpr std::string_view kStampForm = "00/00/00(00:00:00)";

// The position in the code table is the enum value, so 0x17 at index 1 becomes value 1. Reordering
// either the table or the enum changes what records decode to.
Quality QualityOfCode(std::uint8_t code) {
  for (std::size_t i = 0; i < std::size(kQualityCodes); ++i) {
    if (kQualityCodes[i] == code) return static_cast<Quality>(i);
  }
  return Quality::Unknown;
}

// Codes 0 to 3 are the enum values themselves; 4 and above become Unknown, so no value outside the
// enum is made by the cast.
Rotation RotationOfCode(std::uint8_t code) {
  return code <= 3 ? static_cast<Rotation>(code) : Rotation::Unknown;
}

ShutterSpeed ShutterOfCode(std::uint8_t code) {
  for (std::size_t i = 0; i < std::size(kShutterCodes); ++i) {
    // The table starts at enum value 1, so 0x23 at index 0 becomes value 1. A code not in the
    // table ends up as Auto.
    if (kShutterCodes[i] == code) return static_cast<ShutterSpeed>(i + 1);
  }
  return ShutterSpeed::Auto;
}

// Reads six bytes in the order year, month, day, hour, minute, second. It does not check the
// range, so the caller must have checked the block's length.
Stamp StampAt(const Bytes& block, std::size_t at) {
  Stamp stamp;
  for (std::size_t i = 0; i < stamp.values.size(); ++i) {
    // Keeps each value to two digits, as the stamp text has room for no more: a byte of 123
    // becomes 23.
    stamp.values[i] = static_cast<std::uint8_t>(block[at + i] % 100);
  }
  return stamp;
}

// Writes exactly two characters for any value: 5 gives "05", and hundreds are dropped.
void AppendTwoDigits(std::string& to, unsigned value) {
  to.push_back(static_cast<char>('0' + (value / 10) % 10));
  to.push_back(static_cast<char>('0' + value % 10));
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, since it indexes the table; StampTime checks it before calling.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Reads the information text from its start, one field after the other.
class TextReader {
 public:
  explicit TextReader(std::string_view text) : rest_(text) {}

  // Near the end of the text the piece comes out shorter than asked, so callers notice a cut text
  // by comparing the piece or its size. The piece points into the caller's text.
  std::string_view Take(std::size_t length) {
    const std::string_view piece = rest_.substr(0, length);
    rest_.remove_prefix(piece.size());
    return piece;
  }
  // The characters are consumed even when they do not match, so there is no going back to try
  // something else.
  bool Expect(std::string_view what) { return Take(what.size()) == what; }

  std::optional<Stamp> TakeStamp() {
    const std::string_view text = Take(kStampLength);
    if (text.size() != kStampLength) return std::nullopt;
    Stamp stamp;
    for (std::size_t i = 0; i < stamp.values.size(); ++i) {
      // Each value takes three characters, two digits and a separator: for i = 2 the digits are at
      // 6 and 7 and the "(" is at 8. Ranges are not checked, so 99/99/99 passes here and is turned
      // down only by StampTime.
      const std::optional<unsigned> value = Digits(text.substr(i * 3, 2));
      if (!value || text[i * 3 + 2] != kStampForm[i * 3 + 2]) {
        return std::nullopt;
      }
      stamp.values[i] = static_cast<std::uint8_t>(*value);
    }
    return stamp;
  }

  // The field among `count` values of an enum whose text `textOf` gives.
  template <typename Enum, typename TextOf>
  std::optional<Enum> TakeOneOf(std::size_t count, TextOf textOf) {
    std::string_view field;
    for (std::size_t i = 0; i < count; ++i) {
      const auto value = static_cast<Enum>(i);
      const std::string text = textOf(value);
      // The field is taken once, with the length of the first text, and then compared with each
      // candidate. All texts of an enum must therefore have the same width, or the longer and
      // shorter ones could never match.
      if (field.empty()) field = Take(text.size());
      if (field == text) return value;
    }
    return std::nullopt;
  }

  static std::optional<unsigned> Digits(std::string_view text) {
    // An empty piece is no number, rather than 0. There is no overflow check; the callers pass two
    // or three characters.
    if (text.empty()) return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
  }

  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

}  // namespace

// Three characters in every case; the dashes for Unknown read back as Unknown.
std::string QualityText(Quality quality) {
  switch (quality) {
    case Quality::Economy:
      return "ECN";
    case Quality::Standard:
      return "STD";
    case Quality::Fine:
      return "FIN";
    case Quality::Unknown:
      break;
  }
  return "---";
}

// Padded with blanks to eight characters, which the parser compares too.
std::string RotationText(Rotation rotation) {
  switch (rotation) {
    case Rotation::Normal:
      return "NORMAL  ";
    case Rotation::Left90:
      return "Left90  ";
    case Rotation::BottomUp:
      return "BottomUp";
    case Rotation::Right90:
      return "Right90 ";
    case Rotation::Unknown:
      break;
  }
  return "--------";
}

// Six characters for each speed, trailing blanks included.
std::string ShutterText(ShutterSpeed speed) {
  switch (speed) {
    case ShutterSpeed::S7_5:
      return "1/7.5 ";
    case ShutterSpeed::S15:
      return "1/15  ";
    case ShutterSpeed::S30:
      return "1/30  ";
    case ShutterSpeed::S60:
      return "1/60  ";
    case ShutterSpeed::S100:
      return "1/100 ";
    case ShutterSpeed::S250:
      return "1/250 ";
    case ShutterSpeed::S500:
      return "1/500 ";
    case ShutterSpeed::S1000:
      return "1/1000";
    case ShutterSpeed::Auto:
      break;
  }
  return "-AUTO-";
}

std::string FlashText(bool flash) { return flash ? "Flash-ON " : "Flash-OFF"; }

std::string StampText(const Stamp& stamp) {
  return StampDateText(stamp) + "(" + StampClockText(stamp) + ")";
}

std::string StampDateText(const Stamp& stamp) {
  std::string text;
  for (std::size_t i = 0; i < 3; ++i) {
    if (i > 0) text.push_back('/');
    AppendTwoDigits(text, stamp.values[i]);
  }
  return text;
}

std::string StampClockText(const Stamp& stamp) {
  std::string text;
  for (std::size_t i = 3; i < 6; ++i) {
    if (i > 3) text.push_back(':');
    AppendTwoDigits(text, stamp.values[i]);
  }
  return text;
}

std::optional<Exposure> ExposureOf(ShutterSpeed speed) {
  switch (speed) {
    case ShutterSpeed::S7_5:
      // 1/7.5 second written as a fraction of whole numbers.
      return Exposure{2, 15};
    case ShutterSpeed::S15:
      return Exposure{1, 15};
    case ShutterSpeed::S30:
      return Exposure{1, 30};
    case ShutterSpeed::S60:
      return Exposure{1, 60};
    case ShutterSpeed::S100:
      return Exposure{1, 100};
    case ShutterSpeed::S250:
      return Exposure{1, 250};
    case ShutterSpeed::S500:
      return Exposure{1, 500};
    case ShutterSpeed::S1000:
      return Exposure{1, 1000};
    case ShutterSpeed::Auto:
      break;
  }
  return std::nullopt;
}

std::optional<LocalDateTime> StampTime(const Stamp& stamp) {
  const auto& v = stamp.values;
  LocalDateTime t;
  // Two-digit years turn over at 70: 70 means 1970 and 69 means 2069.
  t.year = v[0] >= 70 ? 1900 + v[0] : 2000 + v[0];
  t.month = v[1];
  t.day = v[2];
  t.hour = v[3];
  t.minute = v[4];
  t.second = v[5];
  // The month comes first because DaysInMonth relies on it. A stamp of all zeros fails here and
  // gives no time.
  if (t.month < 1 || t.month > 12) return std::nullopt;
  if (t.day < 1 || t.day > DaysInMonth(t.year, t.month)) return std::nullopt;
  if (t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
  return t;
}

std::optional<LocalDateTime> ShotTime(const PictureRecord& record) {
  return StampTime(record.shot);
}

std::optional<PictureRecord> DecodePictureRecord(const Bytes& blockData, CellNumber cell) {
  const bool signatureMatches =
      blockData.size() >= kRecordSignature.size() &&
      std::equal(kRecordSignature.begin(), kRecordSignature.end(), blockData.begin());
  if (!signatureMatches) {
    DebugText("Unknown header: ");
    const auto head = std::span(blockData).first(std::min<std::size_t>(5, blockData.size()));
    DebugLine(HexText(Bytes(head.begin(), head.end())));
    return std::nullopt;
  }
  // A record cut short cannot give every field; it counts as a wrong record
  // rather than being read past its end.
  if (blockData.size() < kDecodedRecordLength) return std::nullopt;

  PictureRecord record;
  // The number comes from the cell, not from the record's bytes.
  record.number = cell.Number();
  record.shot = StampAt(blockData, kShotStampAt);
  record.edit = StampAt(blockData, kEditStampAt);
  record.quality = QualityOfCode(blockData[kQualityAt]);
  // Copies 19 bytes as they are, zero bytes included, so the text has the width that ParseInfoText
  // counts on.
  record.text.assign(blockData.begin() + kRecordTextAt,
                     blockData.begin() + kRecordTextAt + kRecordTextLength);
  record.rotation = RotationOfCode(blockData[kRotationAt]);
  record.shutter = ShutterOfCode(blockData[kShutterSpeedAt]);
  record.flash = blockData[kFlashAt] == 1;
  // Three bytes, most significant first: 01 02 03 gives 66051. The largest value, 16777215, fits
  // the signed type.
  record.jpegLength = std::int32_t{blockData[kJpegLengthAt]} << 16 |
                      std::int32_t{blockData[kJpegLengthAt + 1]} << 8 |
                      std::int32_t{blockData[kJpegLengthAt + 2]};
  record.fileSize = record.jpegLength + static_cast<std::int32_t>(kPictureRecordLength);
  return record;
}

// With 19 characters of record text the pieces add up to 94. The record text is neither padded nor
// cut here, so another length shifts the fields behind it and the result does not parse.
std::string InfoText(const PictureRecord& record) {
  std::string text;
  text.reserve(kPictureInfoLength);
  text += StampText(record.shot);
  text += ' ';
  text += QualityText(record.quality);
  text += ' ';
  text += record.text;
  text += kEditMark;
  text += StampText(record.edit);
  text += RotationText(record.rotation);
  text += ' ';
  text += ShutterText(record.shutter);
  text += ' ';
  text += FlashText(record.flash);
  text += ' ';
  // The remainder of a negative number is negative in C++, hence the added 1000: -1 becomes 999,
  // and 1234 becomes 234.
  const unsigned number = static_cast<unsigned>(((record.number % 1000) + 1000) % 1000);
  text.push_back(static_cast<char>('0' + number / 100));
  AppendTwoDigits(text, number % 100);
  return text;
}

// Gives a record only when every piece fits. The text holds no lengths, so `jpegLength` and
// `fileSize` keep the values of a new PictureRecord.
std::optional<PictureRecord> ParseInfoText(std::string_view infoText) {
  if (infoText.size() != kPictureInfoLength) return std::nullopt;
  TextReader in(infoText);
  PictureRecord record;
  const auto shot = in.TakeStamp();
  if (!shot || !in.Expect(" ")) return std::nullopt;
  // The count includes Unknown beside the three qualities; likewise 5 for the rotations and 9 for
  // the speeds with Auto.
  const auto quality = in.TakeOneOf<Quality>(4, QualityText);
  if (!quality || !in.Expect(" ")) return std::nullopt;
  // Taken by length without a look at the content, so blanks or even "EDIT:" inside the record
  // text do no harm.
  record.text = std::string(in.Take(kRecordTextLength));
  if (!in.Expect(kEditMark)) return std::nullopt;
  const auto edit = in.TakeStamp();
  if (!edit) return std::nullopt;
  const auto rotation = in.TakeOneOf<Rotation>(5, RotationText);
  if (!rotation || !in.Expect(" ")) return std::nullopt;
  const auto shutter = in.TakeOneOf<ShutterSpeed>(9, ShutterText);
  if (!shutter || !in.Expect(" ")) return std::nullopt;
  // Both flash texts are nine characters long, so either one's size serves for the field.
  const std::string_view flash = in.Take(FlashText(true).size());
  if (flash != FlashText(true) && flash != FlashText(false)) return std::nullopt;
  if (!in.Expect(" ")) return std::nullopt;
  const std::optional<unsigned> number = TextReader::Digits(in.Take(3));
  if (!number || !in.AtEnd()) return std::nullopt;

  record.shot = *shot;
  record.edit = *edit;
  record.quality = *quality;
  record.rotation = *rotation;
  record.shutter = *shutter;
  record.flash = flash == FlashText(true);
  record.number = static_cast<int>(*number);
  return record;
}

}  // namespace tovrex
