#pragma once
// The picture record at the head of every camera file: signature, length of
// the JPEG stream, shot and edit stamps and the codes of the camera's
// settings. It is decoded once into a PictureRecord with named fields; every
// consumer reads the fields. The 94-character information text (the JPEG
// comment, the journal) is made from a record by InfoText() and read back
// into one by ParseInfoText(), and nowhere else.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "camera/cell_number.h"
#include "common/bytes.h"
#include "platform/clock.h"

namespace tovrex {

// The record proper; the JPEG stream follows it in the camera file.
inline constexpr std::size_t kPictureRecordLength = 124;
// The decoder reads record bytes up to offset 118.
inline constexpr std::size_t kDecodedRecordLength = 119;
inline constexpr std::size_t kPictureInfoLength = 94;

enum class Quality : std::uint8_t { Economy, Standard, Fine, Unknown };
enum class Rotation : std::uint8_t { Normal, Left90, BottomUp, Right90, Unknown };
// The camera's shutter speeds; any other code is the automatic one.
enum class ShutterSpeed : std::uint8_t {
  Auto,
  S7_5,  // 1/7.5 s
  S15,
  S30,
  S60,
  S100,
  S250,
  S500,
  S1000,
};

// A stamp as the record holds it: year (two digits), month, day, hour,
// minute, second, each as the last two decimal digits of its byte (0 to 99).
struct Stamp {
  std::array<std::uint8_t, 6> values{};
  bool operator==(const Stamp&) const = default;
};

struct PictureRecord {
  // The number the information text ends with: the cell the picture was
  // listed in when its record was decoded (0 to 999).
  int number = 0;
  Stamp shot;
  Stamp edit;
  Quality quality = Quality::Unknown;
  std::string text;  // the record's 19 bytes as the camera sent them
  Rotation rotation = Rotation::Unknown;
  ShutterSpeed shutter = ShutterSpeed::Auto;
  bool flash = false;
  // The length of the JPEG stream, and of the camera file (record and
  // stream); 0 for a record read from an information text, which does not
  // carry them.
  std::int32_t jpegLength = 0;
  std::int32_t fileSize = 0;

  bool operator==(const PictureRecord&) const = default;
};

// Texts of the fields as the information text shows them.
std::string QualityText(Quality quality);        // "FIN", "STD", "ECN" or "---"
std::string RotationText(Rotation rotation);     // 8 characters: "NORMAL  ", "--------"
std::string ShutterText(ShutterSpeed speed);     // 6 characters: "1/60  ", "-AUTO-"
std::string FlashText(bool flash);               // "Flash-ON " or "Flash-OFF"
std::string StampText(const Stamp& stamp);       // "yy/mm/dd(hh:mm:ss)"
std::string StampDateText(const Stamp& stamp);   // "yy/mm/dd"
std::string StampClockText(const Stamp& stamp);  // "hh:mm:ss"

// The exposure time of a shutter speed as a fraction of a second in lowest
// terms (1/7.5 s is 2/15 s); nothing for the automatic one.
struct Exposure {
  unsigned numerator;
  unsigned denominator;
};
std::optional<Exposure> ExposureOf(ShutterSpeed speed);

// The local date and time of a stamp. Two-digit years 70 to 99 are 1970 to
// 1999, 00 to 69 are 2000 to 2069. Nothing when it is no real date and time
// (month 0 or 13, 30 February, hour 24, minute or second 60, ...).
std::optional<LocalDateTime> StampTime(const Stamp& stamp);
// The shot time of a record; nothing when its shot stamp is none.
std::optional<LocalDateTime> ShotTime(const PictureRecord& record);

// Decodes the first bytes of a camera file (`blockData`) listed in `cell`.
// Nothing when the signature does not match or the block is too short to
// hold every field (result 8 of the listing).
std::optional<PictureRecord> DecodePictureRecord(const Bytes& blockData, CellNumber cell);

// The 94-character information text of a record:
// "97/05/23(14:07:41) STD " + the record text + "EDIT:" + the edit stamp +
// the rotation, " ", the shutter speed, " ", the flash, " " and the number
// as three digits. Bytes of the record text are put in unchanged.
std::string InfoText(const PictureRecord& record);

// The record an information text was made from (a JPEG file's comment, a
// journal line): nothing for a text of another length or one whose fields
// are not those InfoText() writes. InfoText() of the result gives the text
// back; the lengths stay 0.
std::optional<PictureRecord> ParseInfoText(std::string_view infoText);

}  // namespace tovrex
