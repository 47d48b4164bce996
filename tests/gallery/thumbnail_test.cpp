// Thumbnails: their size, their turn, and pictures that cannot give one.
#include "gallery/thumbnail.h"

#include <gtest/gtest.h>

#include <ostream>

#include "gallery/test_jpeg.h"

namespace tovrex {
namespace {

// The expected size is that after the turn: 640x480 turned left is 480x640 and gives 180x240.
struct SizeCase {
  const char* name;
  int width, height;
  PictureRotation rotation;
  int thumbWidth, thumbHeight;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in messages in
// place of the raw bytes of the struct.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class ThumbnailOfSize : public ::testing::TestWithParam<SizeCase> {};

// Checks the size twice, as the maker reports it and as a decoder finds it in the JPEG, so a wrong
// report and a wrong picture both show.
TEST_P(ThumbnailOfSize, LongSide240AfterTheTurn) {
  const SizeCase& c = GetParam();
  ThumbnailMaker maker;
  const Thumbnail t = maker.Make(testing::MakeJpeg(c.width, c.height), c.rotation);
  ASSERT_EQ(t.failure, ThumbnailFailure::None) << t.reason;
  EXPECT_EQ(t.width, c.thumbWidth);
  EXPECT_EQ(t.height, c.thumbHeight);
  // A real JPEG of that size.
  const testing::DecodedJpeg d = testing::DecodeJpeg(t.jpeg);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.width, c.thumbWidth);
  EXPECT_EQ(d.height, c.thumbHeight);
}

// The cases cover scaling down, scaling up (160x120 grows to 240x180) and rounding: 1001x667 gives
// 667 * 240 / 1001 = 159.9, so 160. For 2000x3 the short side would be 0.36 and is held at 1.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ThumbnailOfSize,
    ::testing::Values(SizeCase{"camera_640x480", 640, 480, PictureRotation::None, 240, 180},
                      SizeCase{"emulator_160x120", 160, 120, PictureRotation::None, 240, 180},
                      SizeCase{"phone_4000x3000", 4000, 3000, PictureRotation::None, 240, 180},
                      SizeCase{"odd_1001x667", 1001, 667, PictureRotation::None, 240, 160},
                      SizeCase{"portrait_100x1000", 100, 1000, PictureRotation::None, 24, 240},
                      SizeCase{"tiny_8x8", 8, 8, PictureRotation::None, 240, 240},
                      SizeCase{"thin_2000x3", 2000, 3, PictureRotation::None, 240, 1},
                      SizeCase{"left_640x480", 640, 480, PictureRotation::Left90, 180, 240},
                      SizeCase{"right_640x480", 640, 480, PictureRotation::Right90, 180, 240},
                      SizeCase{"upside_down_640x480", 640, 480, PictureRotation::UpsideDown, 240,
                               180}),
    [](const auto& info) { return std::string(info.param.name); });

// The red quarter of the picture (its top left) is where the turn takes it.
struct TurnCase {
  const char* name;
  PictureRotation rotation;
  bool redLeft, redTop;
};

void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

class ThumbnailTurn : public ::testing::TestWithParam<TurnCase> {};

TEST_P(ThumbnailTurn, TakesTheTopLeftCornerWhereTheTurnDoes) {
  ThumbnailMaker maker;
  const Thumbnail t = maker.Make(testing::MakeJpeg(640, 480), GetParam().rotation);
  ASSERT_EQ(t.failure, ThumbnailFailure::None) << t.reason;
  const testing::DecodedJpeg d = testing::DecodeJpeg(t.jpeg);
  ASSERT_TRUE(d.ok);
  // The sample lies in the middle of a quarter, away from edges that scaling and compression blur.
  // For left90 the thumbnail is 180x240, so x = 45 and y = 180, in the lower left.
  const int x = GetParam().redLeft ? d.width / 4 : d.width * 3 / 4;
  const int y = GetParam().redTop ? d.height / 4 : d.height * 3 / 4;
  const testing::Rgb red = d.At(x, y);
  // The limits leave room for JPEG loss; exact values of 255 and 0 cannot be expected.
  EXPECT_GT(red.r, 200);
  EXPECT_LT(red.g, 60);
  // The opposite corner is not red.
  const testing::Rgb other = d.At(d.width - 1 - x, d.height - 1 - y);
  // Outside the corner quarter MakeJpeg sets red to 40, well below the limit.
  EXPECT_LT(other.r, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, ThumbnailTurn,
    ::testing::Values(TurnCase{"none", PictureRotation::None, true, true},
                      TurnCase{"left90", PictureRotation::Left90, true, false},
                      TurnCase{"right90", PictureRotation::Right90, false, true},
                      TurnCase{"upside_down", PictureRotation::UpsideDown, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// One maker is compared with a second, fresh one, so the bytes may not depend on the instance.
TEST(Thumbnail, SamePictureSameBytes) {
  ThumbnailMaker maker;
  const Bytes jpeg = testing::MakeJpeg(640, 480);
  EXPECT_EQ(maker.Make(jpeg, PictureRotation::None).jpeg,
            ThumbnailMaker().Make(jpeg, PictureRotation::None).jpeg);
}

// A picture whose frame header claims `width` x `height`.
Bytes WithClaimedSize(Bytes jpeg, int width, int height) {
  // 0xFF 0xC0 opens the baseline frame header. Two length bytes and one precision byte follow,
  // then height and width, each big-endian: 60000 is 0xEA60 and is written as EA, 60. The scan is
  // left as it was. Without such a marker the bytes come back unchanged.
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      break;
    }
  }
  return jpeg;
}

struct BadCase {
  const char* name;
  Bytes bytes;
  ThumbnailFailure failure;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class ThumbnailOfBadPicture : public ::testing::TestWithParam<BadCase> {};

TEST_P(ThumbnailOfBadPicture, FailsWithoutAThumbnail) {
  ThumbnailMaker maker;
  const Thumbnail t = maker.Make(GetParam().bytes, PictureRotation::None);
  // The kind of failure matters, not just that there is one: bytes that are no JPEG, a damaged
  // JPEG and an oversized one are told apart.
  EXPECT_EQ(t.failure, GetParam().failure) << t.reason;
  EXPECT_TRUE(t.jpeg.empty());
  // The maker goes on with the next picture.
  EXPECT_EQ(maker.Make(testing::MakeJpeg(64, 48), PictureRotation::None).failure,
            ThumbnailFailure::None);
}

Bytes Cut(Bytes bytes, std::size_t keep) {
  // `keep` has to be below the size, since resize would otherwise append zeros.
  bytes.resize(keep);
  return bytes;
}

Bytes Scrambled(Bytes bytes) {
  // Starting at the middle spares the headers of the 640x480 picture, and stopping two bytes early
  // spares the end marker, so the damage is in the scan data.
  for (std::size_t i = bytes.size() / 2; i < bytes.size() - 2; i += 7) bytes[i] ^= 0x5A;
  return bytes;
}

// The three claimed sizes take different ways to fail. libjpeg refuses sides above 65500, so 65535
// counts as damaged; 60000 square is readable as a header but too large; 10000 square is not
// refused for its size and fails because the scan holds far too little data.
INSTANTIATE_TEST_SUITE_P(
    Pictures, ThumbnailOfBadPicture,
    ::testing::Values(
        BadCase{"empty", {}, ThumbnailFailure::NotJpeg},
        BadCase{"text", {'h', 'e', 'l', 'l', 'o', '\n'}, ThumbnailFailure::NotJpeg},
        BadCase{"start_marker_only", {0xFF, 0xD8, 0xFF, 0xD9}, ThumbnailFailure::Damaged},
        BadCase{"cut_in_the_header", Cut(testing::MakeJpeg(640, 480), 100),
                ThumbnailFailure::Damaged},
        BadCase{"cut_in_the_scan", Cut(testing::MakeJpeg(640, 480), 3000),
                ThumbnailFailure::Damaged},
        BadCase{"scrambled_scan", Scrambled(testing::MakeJpeg(640, 480)),
                ThumbnailFailure::Damaged},
        BadCase{"claims_65535_square", WithClaimedSize(testing::MakeJpeg(64, 48), 65535, 65535),
                ThumbnailFailure::Damaged},
        BadCase{"claims_60000_square", WithClaimedSize(testing::MakeJpeg(64, 48), 60000, 60000),
                ThumbnailFailure::TooLarge},
        BadCase{"claims_10000_square", WithClaimedSize(testing::MakeJpeg(64, 48), 10000, 10000),
                ThumbnailFailure::Damaged}),
    [](const auto& info) { return std::string(info.param.name); });

// 3x2000 would give a width of 0.36, which is raised to 1, while an empty side gives 0x0 as a
// whole. The parentheses around each pair keep its comma from splitting the macro's arguments.
TEST(ThumbnailSize, LongSideIs240AndTheOtherInProportion) {
  EXPECT_EQ(ThumbnailSize(640, 480), (std::pair{240, 180}));
  EXPECT_EQ(ThumbnailSize(480, 640), (std::pair{180, 240}));
  EXPECT_EQ(ThumbnailSize(3, 2000), (std::pair{1, 240}));
  EXPECT_EQ(ThumbnailSize(240, 240), (std::pair{240, 240}));
  EXPECT_EQ(ThumbnailSize(0, 10), (std::pair{0, 0}));
}

}  // namespace
}  // namespace tovrex
