#include "camera/picture_record.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace tovrex {
namespace {

// The worked record: 50000 bytes of JPEG, shot 97/05/23 14:07:41, STD,
// record text A to S, edited 97/05/24 09:00:00, normal, 1/60, no flash.
Bytes WorkedRecord(std::size_t length = 160) {
  Bytes b(160, 0x00);
  const Bytes signature{0x10, 0x12, 0x00, 0x09, 0x10};
  std::copy(signature.begin(), signature.end(), b.begin());
  b[13] = 0x00;
  b[14] = 0xC3;
  b[15] = 0x50;
  b[27] = 0x00;
  b[29] = 0x17;
  for (int i = 0; i < 19; ++i) b[52 + i] = static_cast<std::uint8_t>('A' + i);
  const Bytes shot{0x61, 0x05, 0x17, 0x0E, 0x07, 0x29};
  std::copy(shot.begin(), shot.end(), b.begin() + 76);
  const Bytes edit{0x61, 0x05, 0x18, 0x09, 0x00, 0x00};
  std::copy(edit.begin(), edit.end(), b.begin() + 84);
  b[103] = 0x4F;
  b[118] = 0x00;
  b.resize(length);
  return b;
}

TEST(DecodePictureRecord, WorkedRecordGivesTextAndSize) {
  PictureTable t;
  ASSERT_EQ(DecodePictureRecord(WorkedRecord(), 7, t), ResultOk);
  EXPECT_EQ(t.PictureFileSize[7], 50124);
  const std::string expected =
      "97/05/23(14:07:41) STD ABCDEFGHIJKLMNOPQRSEDIT:97/05/24(09:00:00)NORMAL   1/60   "
      "Flash-OFF 007";
  EXPECT_EQ(t.PictureInfoText[7], expected);
  EXPECT_EQ(t.PictureInfoText[7].size(), kPictureInfoLength);
}

TEST(DecodePictureRecord, FlashOnAndCellNumbers) {
  Bytes b = WorkedRecord();
  b[118] = 0x01;
  PictureTable t;
  ASSERT_EQ(DecodePictureRecord(b, 7, t), ResultOk);
  EXPECT_EQ(t.PictureInfoText[7].substr(81), "Flash-ON  007");
  ASSERT_EQ(DecodePictureRecord(b, 110, t), ResultOk);
  EXPECT_EQ(t.PictureInfoText[110].substr(91), "110");
  ASSERT_EQ(DecodePictureRecord(b, 1, t), ResultOk);
  EXPECT_EQ(t.PictureInfoText[1].substr(91), "001");
}

// One case per code of the tables: the byte, its value, and the text found
// at its place in the information text (position counted from 1).
struct CodeCase {
  std::size_t offset;
  std::uint8_t code;
  std::size_t position;
  std::string text;
};

class RecordCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(RecordCodes, CodeGivesItsText) {
  const CodeCase& c = GetParam();
  Bytes b = WorkedRecord();
  b[c.offset] = c.code;
  PictureTable t;
  ASSERT_EQ(DecodePictureRecord(b, 7, t), ResultOk);
  ASSERT_EQ(t.PictureInfoText[7].size(), kPictureInfoLength);
  EXPECT_EQ(t.PictureInfoText[7].substr(c.position - 1, c.text.size()), c.text);
}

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
  const struct {
    std::array<std::uint8_t, 3> length;
    std::int32_t fileSize;
  } cases[] = {
      {{0x01, 0x00, 0x00}, 65660}, {{0xFF, 0xFF, 0xFF}, 16777339}, {{0x00, 0x00, 0x00}, 124}};
  for (const auto& c : cases) {
    Bytes b = WorkedRecord();
    std::copy(c.length.begin(), c.length.end(), b.begin() + 13);
    PictureTable t;
    ASSERT_EQ(DecodePictureRecord(b, 3, t), ResultOk);
    EXPECT_EQ(t.PictureFileSize[3], c.fileSize);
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
    PictureTable t;
    t.PictureInfoText[2] = "before";
    t.PictureFileSize[2] = 77;
    EXPECT_EQ(DecodePictureRecord(block, 2, t), ResultHeader) << block.size();
    EXPECT_EQ(t.PictureInfoText[2], "before");
    EXPECT_EQ(t.PictureFileSize[2], 77);
  }
}

TEST(DecodePictureRecord, KeepsTheRecordAsTheCameraSentIt) {
  Bytes block = WorkedRecord();
  for (std::size_t i = 124; i < block.size(); ++i) block[i] = 0xEE;  // the JPEG stream
  block[100] = 0x7C;  // a byte the text does not show
  PictureTable t;
  ASSERT_EQ(DecodePictureRecord(block, 5, t), ResultOk);
  EXPECT_EQ(t.PictureRecord[5], Bytes(block.begin(), block.begin() + 124));

  ASSERT_EQ(DecodePictureRecord(WorkedRecord(119), 6, t), ResultOk);
  EXPECT_EQ(t.PictureRecord[6], WorkedRecord(119));

  Bytes wrong = WorkedRecord();
  wrong[0] = 0x11;
  EXPECT_EQ(DecodePictureRecord(wrong, 5, t), ResultHeader);
  EXPECT_EQ(t.PictureRecord[5], Bytes(block.begin(), block.begin() + 124));
}

TEST(DecodePictureRecord, ExactlyTheBytesUpToTheFlashAreEnough) {
  PictureTable t;
  EXPECT_EQ(DecodePictureRecord(WorkedRecord(119), 4, t), ResultOk);
  EXPECT_EQ(t.PictureFileSize[4], 50124);
}

TEST(StampText, WorkedStamp) {
  const std::array<std::uint8_t, 6> stamp{97, 5, 23, 14, 7, 41};
  EXPECT_EQ(StampText(stamp), "97/05/23(14:07:41)");
}

}  // namespace
}  // namespace tovrex
