/*
 * Checks the decoding of a camera's picture record into fields, the fixed-width information text
 * made from them, and the way back from text to record. Nearly every test starts from
 * WorkedRecord, changes a few bytes and looks at the result, so its offsets are the common ground
 * of the whole set. DecodePictureRecord returns the record alone, while DecodeInto also stores it
 * and the raw bytes in a picture, and must leave that picture as it was when the block is refused.
 * The last tests cover the date and exposure values derived from the fields.
 */
#include "camera/picture_record.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "camera/picture_table.h"

namespace tovrex {
namespace {

// The worked record: 50000 bytes of JPEG, shot 97/05/23 14:07:41, STD,
// record text A to S, edited 97/05/24 09:00:00, normal, 1/60, no flash.
Bytes WorkedRecord(std::size_t length = 160) {
  // Always filled at the full 160 bytes and cut at the end, so the writes below stay in range even
  // when a short block is asked for.
  Bytes b(160, 0x00);
  const Bytes signature{0x10, 0x12, 0x00, 0x09, 0x10};
  std::copy(signature.begin(), signature.end(), b.begin());
  // The JPEG length, most significant byte first: 0x00C350 = 195 * 256 + 80 = 50000.
  b[13] = 0x00;
  b[14] = 0xC3;
  b[15] = 0x50;
  b[27] = 0x00;
  b[29] = 0x17;
  // Nineteen letters fill bytes 52 to 70, the full width of the text field.
  for (int i = 0; i < 19; ++i) b[52 + i] = static_cast<std::uint8_t>('A' + i);
  // Stamp bytes are plain binary, not BCD: 0x61 is 97, 0x17 is 23, 0x0E is 14 and 0x29 is 41.
  const Bytes shot{0x61, 0x05, 0x17, 0x0E, 0x07, 0x29};
  std::copy(shot.begin(), shot.end(), b.begin() + 76);
  const Bytes edit{0x61, 0x05, 0x18, 0x09, 0x00, 0x00};
  std::copy(edit.begin(), edit.end(), b.begin() + 84);
  b[103] = 0x4F;
  // The flash byte is the last one the decoder needs, so a block must reach offset 118, which
  // takes 119 bytes.
  b[118] = 0x00;
  b.resize(length);
  return b;
}

// The information text of the record `block` decoded for `cell`; empty
// when it is no record.
std::string TextOf(const Bytes& block, int cell) {
  const std::optional<PictureRecord> record = DecodePictureRecord(block, CellNumber(cell));
  return record ? InfoText(*record) : std::string();
}

TEST(DecodePictureRecord, WorkedRecordGivesTextAndSize) {
  const std::optional<PictureRecord> r = DecodePictureRecord(WorkedRecord(), CellNumber(7));
  ASSERT_TRUE(r);
  // The JPEG length plus the 124 bytes that precede the stream: 50000 + 124.
  EXPECT_EQ(r->fileSize, 50124);
  EXPECT_EQ(r->jpegLength, 50000);
  const std::string expected =
      "97/05/23(14:07:41) STD ABCDEFGHIJKLMNOPQRSEDIT:97/05/24(09:00:00)NORMAL   1/60   "
      "Flash-OFF 007";
  EXPECT_EQ(InfoText(*r), expected);
  EXPECT_EQ(InfoText(*r).size(), kPictureInfoLength);
  // Every field by its name.
  EXPECT_EQ(r->number, 7);
  // The stamp keeps the two-digit year as sent; only StampTime adds the century.
  EXPECT_EQ(r->shot, (Stamp{{97, 5, 23, 14, 7, 41}}));
  EXPECT_EQ(r->edit, (Stamp{{97, 5, 24, 9, 0, 0}}));
  EXPECT_EQ(r->quality, Quality::Standard);
  EXPECT_EQ(r->text, "ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(r->rotation, Rotation::Normal);
  EXPECT_EQ(r->shutter, ShutterSpeed::S60);
  EXPECT_FALSE(r->flash);
}

TEST(DecodePictureRecord, FlashOnAndCellNumbers) {
  Bytes b = WorkedRecord();
  b[118] = 0x01;
  // Flash-ON is padded to the nine characters of Flash-OFF, so the cell number starts at index 91
  // in both cases.
  EXPECT_EQ(TextOf(b, 7).substr(81), "Flash-ON  007");
  EXPECT_EQ(TextOf(b, 110).substr(91), "110");
  EXPECT_EQ(TextOf(b, 1).substr(91), "001");
}

// One case per code of the tables: the byte, its value, and the text found
// at its place in the information text (position counted from 1).
struct CodeCase {
  std::size_t offset;
  std::uint8_t code;
  std::size_t position;
  std::string text;
};

// GoogleTest finds this by argument-dependent lookup and prints the case as readable text instead
// of raw bytes.
void PrintTo(const CodeCase& c, std::ostream* os) {
  *os << "byte " << c.offset << " = " << static_cast<int>(c.code) << ": \"" << c.text << "\"";
}

class RecordCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(RecordCodes, CodeGivesItsText) {
  const CodeCase& c = GetParam();
  Bytes b = WorkedRecord();
  b[c.offset] = c.code;
  const std::string text = TextOf(b, 7);
  // Each code text must fill its column exactly, or everything behind it would shift. The check
  // also keeps the substr below from throwing on a short text.
  ASSERT_EQ(text.size(), kPictureInfoLength);
  // Positions count from 1 and substr from 0, hence the minus one: position 66 is index 65.
  EXPECT_EQ(text.substr(c.position - 1, c.text.size()), c.text);
  // The text reads back into the same record.
  const std::optional<PictureRecord> read = ParseInfoText(text);
  ASSERT_TRUE(read);
  // Texts are compared and not records, because the text carries no lengths and the record read
  // back has them as zero.
  EXPECT_EQ(InfoText(*read), text);
}

// A code outside the tables gives dashes for rotation and quality, -AUTO- for the shutter and
// Flash-OFF for the flash, never an error. A stamp byte is taken modulo 100, so 255 shows as 55.
// Offset 81 is the last byte of the shot stamp and 89 the last of the edit stamp.
INSTANTIATE_TEST_SUITE_P(
    Tables, RecordCodes,
    ::testing::Values(
        // rotation, offset 27, positions 66-73
        CodeCase{27, 0, 66, "NORMAL  "}, CodeCase{27, 1, 66, "Left90  "},
        CodeCase{27, 2, 66, "BottomUp"}, CodeCase{27, 3, 66, "Right90 "},
        CodeCase{27, 4, 66, "--------"}, CodeCase{27, 0xFF, 66, "--------"},
        // quality, offset 29, positions 20-22
        CodeCase{29, 0x08, 20, "ECN"}, CodeCase{29, 0x17, 20, "STD"}, CodeCase{29, 0x33, 20, "FIN"},
        CodeCase{29, 0x09, 20, "---"}, CodeCase{29, 0x00, 20, "---"},
        // shutter speed, offset 103, positions 75-80
        CodeCase{103, 0x23, 75, "1/7.5 "}, CodeCase{103, 0x87, 75, "1/15  "},
        CodeCase{103, 0xEB, 75, "1/30  "}, CodeCase{103, 0x4F, 75, "1/60  "},
        CodeCase{103, 0x98, 75, "1/100 "}, CodeCase{103, 0x1D, 75, "1/250 "},
        CodeCase{103, 0x81, 75, "1/500 "}, CodeCase{103, 0xE5, 75, "1/1000"},
        CodeCase{103, 0x00, 75, "-AUTO-"}, CodeCase{103, 0x24, 75, "-AUTO-"},
        // flash, offset 118, positions 82-90
        CodeCase{118, 0x01, 82, "Flash-ON "}, CodeCase{118, 0x00, 82, "Flash-OFF"},
        CodeCase{118, 0x02, 82, "Flash-OFF"}, CodeCase{118, 0xFF, 82, "Flash-OFF"},
        // stamp bytes: two last decimal digits
        CodeCase{76, 0, 1, "00/"}, CodeCase{76, 9, 1, "09/"}, CodeCase{76, 100, 1, "00/"},
        CodeCase{76, 255, 1, "55/"}, CodeCase{81, 123, 16, "23)"}, CodeCase{89, 5, 63, "05)"}));

TEST(DecodePictureRecord, JpegLengthIsThreeBytesMostSignificantFirst) {
  // 0x010000 is 65536, plus 124 gives 65660. The largest length, 16777215, gives 16777339, and a
  // zero length still counts the 124 leading bytes.
  const struct {
    std::array<std::uint8_t, 3> length;
    std::int32_t fileSize;
  } cases[] = {
      {{0x01, 0x00, 0x00}, 65660}, {{0xFF, 0xFF, 0xFF}, 16777339}, {{0x00, 0x00, 0x00}, 124}};
  for (const auto& c : cases) {
    Bytes b = WorkedRecord();
    std::copy(c.length.begin(), c.length.end(), b.begin() + 13);
    const std::optional<PictureRecord> r = DecodePictureRecord(b, CellNumber(3));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->fileSize, c.fileSize);
  }
}

TEST(DecodePictureRecord, WrongOrShortBlockGivesHeaderErrorAndKeepsEntries) {
  Bytes wrongSignature = WorkedRecord();
  wrongSignature[4] = 0x11;
  const Bytes cases[] = {
      wrongSignature,    Bytes{0x10, 0x12, 0x00, 0x09},  // four bytes
      Bytes{},
      WorkedRecord(118),  // right signature, flash byte missing
      WorkedRecord(5),
  };
  for (const Bytes& block : cases) {
    // The sizes 160, 4, 0, 118 and 5 all differ, so the size printed on a failure names the case.
    EXPECT_FALSE(DecodePictureRecord(block, CellNumber(2))) << block.size();
    Picture picture;
    PictureRecord before;
    before.fileSize = 77;
    picture.record = before;
    EXPECT_EQ(DecodeInto(picture, block, CellNumber(2)), ResultHeader) << block.size();
    // A refused block must not touch the picture: the earlier record stays and no raw bytes are
    // stored.
    EXPECT_EQ(picture.record, before);
    EXPECT_TRUE(picture.recordBytes.empty());
  }
}

TEST(DecodePictureRecord, KeepsTheRecordAsTheCameraSentIt) {
  Bytes block = WorkedRecord();
  // The filler lies behind the 124 bytes to be kept, so a copy that ran too far would show.
  for (std::size_t i = 124; i < block.size(); ++i) block[i] = 0xEE;  // the JPEG stream
  block[100] = 0x7C;  // a byte the text does not show
  PictureTable t;
  ASSERT_EQ(DecodeInto(t[CellNumber(5)], block, CellNumber(5)), ResultOk);
  EXPECT_EQ(t[CellNumber(5)].recordBytes, Bytes(block.begin(), block.begin() + 124));

  ASSERT_EQ(DecodeInto(t[CellNumber(6)], WorkedRecord(119), CellNumber(6)), ResultOk);
  // With fewer than 124 bytes received, all 119 are kept, without padding.
  EXPECT_EQ(t[CellNumber(6)].recordBytes, WorkedRecord(119));

  Bytes wrong = WorkedRecord();
  wrong[0] = 0x11;
  EXPECT_EQ(DecodeInto(t[CellNumber(5)], wrong, CellNumber(5)), ResultHeader);
  // The failed decode leaves the bytes of the earlier success in cell 5.
  EXPECT_EQ(t[CellNumber(5)].recordBytes, Bytes(block.begin(), block.begin() + 124));
}

TEST(DecodePictureRecord, ExactlyTheBytesUpToTheFlashAreEnough) {
  const std::optional<PictureRecord> r = DecodePictureRecord(WorkedRecord(119), CellNumber(4));
  ASSERT_TRUE(r);
  // The size comes from the length bytes in the record, not from the number of bytes received.
  EXPECT_EQ(r->fileSize, 50124);
}

TEST(StampText, WorkedStamp) {
  const Stamp stamp{{97, 5, 23, 14, 7, 41}};
  EXPECT_EQ(StampText(stamp), "97/05/23(14:07:41)");
  EXPECT_EQ(StampDateText(stamp), "97/05/23");
  EXPECT_EQ(StampClockText(stamp), "14:07:41");
}

// ---- The information text read back ------------------------------------------

TEST(ParseInfoText, GivesBackTheRecordItWasMadeFrom) {
  Bytes b = WorkedRecord();
  b[118] = 0x01;  // flash
  b[27] = 3;      // right turn
  b[29] = 0x33;   // fine
  b[103] = 0x23;  // 1/7.5
  b[52] = 0xE9;   // a byte of the camera's own text, not ASCII
  const std::optional<PictureRecord> decoded = DecodePictureRecord(b, CellNumber(42));
  ASSERT_TRUE(decoded);
  const std::optional<PictureRecord> read = ParseInfoText(InfoText(*decoded));
  ASSERT_TRUE(read);
  // Apart from the two lengths every field must survive, the cell number 42 and the non-ASCII byte
  // included.
  PictureRecord expected = *decoded;
  expected.jpegLength = 0;  // the text does not carry the lengths
  expected.fileSize = 0;
  EXPECT_EQ(*read, expected);
}

TEST(ParseInfoText, RefusesATextOfAnotherFormOrLength) {
  const std::string good = TextOf(WorkedRecord(), 7);
  // The unspoilt text must parse, or the refusals below would prove nothing.
  ASSERT_TRUE(ParseInfoText(good));
  // Each index spoils another part: 2 a slash of the date, 18 a separating space, 19 the quality,
  // 42 the word EDIT, 55 the bracket of the edit stamp, 65 the rotation, 74 the shutter, 82 the
  // flash and 93 the cell number.
  const struct {
    std::size_t at;
    char c;
  } spoilt[] = {{0, 'x'},  {2, '-'},  {18, 'x'}, {19, 'X'}, {42, 'e'},
                {55, '+'}, {65, 'n'}, {74, '2'}, {82, 'f'}, {93, 'A'}};
  for (const auto& s : spoilt) {
    std::string text = good;
    text[s.at] = s.c;
    EXPECT_FALSE(ParseInfoText(text)) << text;
  }
  EXPECT_FALSE(ParseInfoText(""));
  EXPECT_FALSE(ParseInfoText(good.substr(1)));
  EXPECT_FALSE(ParseInfoText(good + " "));
  // The length is right here, so the refusal rests on the content alone.
  EXPECT_FALSE(ParseInfoText(std::string(kPictureInfoLength, ' ')));
}

TEST(StampTime, DateRulesOfTheStamp) {
  EXPECT_TRUE(StampTime(Stamp{{97, 5, 23, 14, 7, 41}}));
  // Two-digit years from 70 belong to the 1900s and those up to 69 to the 2000s.
  EXPECT_EQ(StampTime(Stamp{{69, 1, 1, 0, 0, 0}})->year, 2069);
  EXPECT_EQ(StampTime(Stamp{{70, 1, 1, 0, 0, 0}})->year, 1970);
  EXPECT_FALSE(StampTime(Stamp{{97, 13, 23, 14, 7, 41}}));
  // Year 0 is 2000, a leap year: 29 February exists, 30 February does not.
  EXPECT_FALSE(StampTime(Stamp{{0, 2, 30, 0, 0, 0}}));
  EXPECT_TRUE(StampTime(Stamp{{0, 2, 29, 0, 0, 0}}));
  EXPECT_FALSE(StampTime(Stamp{{1, 1, 1, 24, 0, 0}}));
}

TEST(ExposureOf, EverySpeedInLowestTerms) {
  // Auto names no fixed time, so there is no fraction to give.
  EXPECT_FALSE(ExposureOf(ShutterSpeed::Auto));
  // 1/7.5 is written in whole numbers as 2/15.
  EXPECT_EQ(ExposureOf(ShutterSpeed::S7_5)->numerator, 2u);
  EXPECT_EQ(ExposureOf(ShutterSpeed::S7_5)->denominator, 15u);
  EXPECT_EQ(ExposureOf(ShutterSpeed::S1000)->denominator, 1000u);
}

}  // namespace
}  // namespace tovrex
