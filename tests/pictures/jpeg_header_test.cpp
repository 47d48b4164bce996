/*
 * Checks the 126 bytes that begin a JPEG file here: 29 fixed bytes, 94 bytes of picture
 * information and 3 closing bytes. The header is first looked at alone, then as it is written over
 * the start of a block of data.
 */
#include "pictures/jpeg_header.h"

#include <gtest/gtest.h>

#include "camera/picture_record.h"

namespace tovrex {
namespace {

// Exactly 94 characters, so it fills the text field with neither filler nor cutting.
const std::string kInfo =
    "97/05/23(14:07:41) STD ABCDEFGHIJKLMNOPQRSEDIT:97/05/24(09:00:00)NORMAL   1/60   "
    "Flash-OFF 007";

TEST(JpegHeader, BytesOfTheTable) {
  const Bytes h = JpegHeader(kInfo);
  ASSERT_EQ(h.size(), kJpegHeaderLength);
  const Bytes head{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46,
                   0x00, 0x01, 0x02, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,
                   0xFF, 0xFE, 0x00, 0x68, 0x53, 0x48, 0x4F, 0x54, 0x3A};
  EXPECT_EQ(Bytes(h.begin(), h.begin() + 29), head);
  EXPECT_EQ(std::string(h.begin() + 29, h.begin() + 123), kInfo);
  EXPECT_EQ(Bytes(h.begin() + 123, h.end()), (Bytes{0x1A, 0x20, 0x00}));
}

TEST(JpegHeader, TextOfAnotherLengthStillFillsNinetyFourBytes) {
  // The last text has 102 characters and must be cut to 94; of the shorter ones only the given
  // characters are compared, not the filler after them.
  for (const std::string& info : {std::string(), std::string("short"), kInfo + "too long"}) {
    const Bytes h = JpegHeader(info);
    ASSERT_EQ(h.size(), kJpegHeaderLength);
    const std::string text(h.begin() + 29, h.begin() + 123);
    EXPECT_EQ(text.substr(0, std::min(info.size(), kPictureInfoLength)),
              info.substr(0, kPictureInfoLength));
    EXPECT_EQ(Bytes(h.begin() + 123, h.end()), (Bytes{0x1A, 0x20, 0x00}));
  }
}

TEST(InsertJpegHeader, ReplacesFirst126BytesAndKeepsTheRest) {
  Bytes block(1017);
  // Neighbouring bytes differ, so a tail moved by one byte would not compare equal.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
  const Bytes original = block;
  ASSERT_TRUE(InsertJpegHeader(block, kInfo));
  ASSERT_EQ(block.size(), original.size());
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 126), JpegHeader(kInfo));
  EXPECT_EQ(Bytes(block.begin() + 126, block.end()), Bytes(original.begin() + 126, original.end()));
}

TEST(InsertJpegHeader, ShortBlockIsLeftUnchanged) {
  // One byte less than the header needs; the 126 bytes further down are just enough.
  Bytes block(125, 0x42);
  EXPECT_FALSE(InsertJpegHeader(block, kInfo));
  EXPECT_EQ(block, Bytes(125, 0x42));
  Bytes exact(126, 0x42);
  EXPECT_TRUE(InsertJpegHeader(exact, kInfo));
  EXPECT_EQ(exact, JpegHeader(kInfo));
}

}  // namespace
}  // namespace tovrex
