#pragma once
// Thumbnails of JPEG pictures: decoded with the JPEG decoder's own scaling
// (only as many pixels as the thumbnail needs, so a large picture costs
// little), brought to their exact size, turned as the picture is to be seen,
// and encoded again as baseline JPEG. The same picture gives the same bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "camera/picture_record.h"
#include "common/bytes.h"

namespace tovrex {

// How the picture is to be turned to be seen as the camera shows it.
enum class PictureRotation {
  None,
  Left90,      // a quarter turn to the left (counter-clockwise)
  UpsideDown,  // a half turn
  Right90,     // a quarter turn to the right (clockwise)
};

// The turn of a record's rotation; none for an unknown one.
PictureRotation TurnOf(Rotation rotation);

// The long side of every thumbnail, in pixels.
inline constexpr int kThumbnailLongSide = 240;
// Pictures of more pixels than this are not decoded (a header can claim
// 65535 x 65535 in a few bytes).
inline constexpr std::int64_t kLargestPicturePixels = 120'000'000;

enum class ThumbnailFailure {
  None,
  NotJpeg,   // the stream is no JPEG the decoder knows
  Damaged,   // it begins as one but cannot be decoded whole (cut short, corrupt)
  TooLarge,  // it has more pixels than kLargestPicturePixels
};

struct Thumbnail {
  ThumbnailFailure failure = ThumbnailFailure::None;
  std::string reason;  // the decoder's words, for a failure
  Bytes jpeg;          // the thumbnail's JPEG file
  int width = 0;       // its size, after the turn
  int height = 0;
};

// The width and height a picture of `width` x `height` gets as a thumbnail,
// before any turn: the long side kThumbnailLongSide, the other in proportion
// (at least 1).
std::pair<int, int> ThumbnailSize(int width, int height);

// The width and height a JPEG stream's header gives; nothing when it has none
// the decoder can read.
std::optional<std::pair<int, int>> JpegSize(std::span<const std::uint8_t> jpeg);

// Makes thumbnails one after the other; not for several threads at once.
class ThumbnailMaker {
 public:
  ThumbnailMaker();
  ~ThumbnailMaker();
  ThumbnailMaker(const ThumbnailMaker&) = delete;
  ThumbnailMaker& operator=(const ThumbnailMaker&) = delete;

  Thumbnail Make(std::span<const std::uint8_t> jpeg, PictureRotation rotation);

 private:
  Thumbnail MakeOnce(std::span<const std::uint8_t> jpeg, PictureRotation rotation);

  void* decoder_;
  void* encoder_;
};

}  // namespace tovrex
