/*
 * Turns a JPEG stream into a small upright JPEG. Make hands the stream to MakeOnce, which reads
 * the header, decodes at a reduced scale, averages down to the exact size, turns the pixels and
 * encodes them. The size limit is checked before any pixel buffer is allocated. The decoder and
 * encoder handles live as long as the maker, and the decoder is replaced after a failure.
 */
#include "gallery/thumbnail.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tovrex {
namespace {

// Must agree with TJPF_RGB in the decode and encode calls: three bytes a pixel, rows packed
// without padding.
constexpr int kChannels = 3;
constexpr int kQuality = 85;

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  // The caller keeps x and y inside the image, as nothing is checked here. The offset is computed
  // in size_t so that a large picture does not overflow int.
  std::uint8_t* At(int x, int y) {
    return &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x)) *
                kChannels];
  }
};

// The smallest scale of the decoder that gives at least the thumbnail's
// long side, or the largest it has when none does.
tjscalingfactor ScaleFor(int longSide) {
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  // Full size stands when the decoder lists no factors.
  tjscalingfactor best{1, 1};
  bool found = false;
  for (int i = 0; factors != nullptr && i < count; ++i) {
    const tjscalingfactor f = factors[i];
    const int scaled = TJSCALED(longSide, f);
    const bool enough = scaled >= kThumbnailLongSide;
    // Fractions are compared by cross-multiplying, which avoids division. For a long side of 1600,
    // 1/8 gives 200 and is too small, while 1/4 gives 400 and beats 1/2. The first scale that is
    // enough replaces whatever was held before, even a smaller fallback.
    if (enough && (!found || f.num * best.denom < best.num * f.denom)) {
      best = f;
      found = true;
    } else if (!found && f.num * best.denom > best.num * f.denom) {
      best = f;  // the largest so far, while no scale is enough
    }
  }
  return best;
}

// `from` brought to `width` x `height`, each pixel the mean of the area of
// `from` it covers (the scale left after the decoder's is small).
Image Resample(Image& from, int width, int height) {
  // The pixels are moved out, so the caller must not use `from` afterwards.
  if (from.width == width && from.height == height) return std::move(from);
  Image to;
  to.width = width;
  to.height = height;
  to.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kChannels);
  // Source pixels per target pixel: 400 down to 240 gives 1.667, so target column 0 takes all of
  // source column 0 and two thirds of column 1. Below 1 the picture is enlarged, and a target
  // pixel covers only part of a source pixel.
  const double sx = static_cast<double>(from.width) / width;
  const double sy = static_cast<double>(from.height) / height;
  for (int y = 0; y < height; ++y) {
    const double y0 = y * sy;
    const double y1 = std::min<double>(from.height, (y + 1) * sy);
    for (int x = 0; x < width; ++x) {
      const double x0 = x * sx;
      const double x1 = std::min<double>(from.width, (x + 1) * sx);
      double sum[kChannels] = {0, 0, 0};
      double area = 0;
      for (int v = static_cast<int>(y0); v < from.height && v < y1; ++v) {
        // The height of source row v that lies inside y0..y1; the first and last rows usually
        // count only in part.
        const double wy = std::min<double>(v + 1, y1) - std::max<double>(v, y0);
        if (wy <= 0) continue;
        for (int u = static_cast<int>(x0); u < from.width && u < x1; ++u) {
          const double wx = std::min<double>(u + 1, x1) - std::max<double>(u, x0);
          if (wx <= 0) continue;
          const std::uint8_t* p = from.At(u, v);
          for (int c = 0; c < kChannels; ++c) sum[c] += p[c] * wx * wy;
          area += wx * wy;
        }
      }
      std::uint8_t* q = to.At(x, y);
      for (int c = 0; c < kChannels; ++c) {
        // Dividing by the area really summed, not by sx * sy, keeps the edges right where rounding
        // or the clamp cut the span.
        q[c] = static_cast<std::uint8_t>(
            std::clamp(std::lround(area > 0 ? sum[c] / area : 0.0), 0L, 255L));
      }
    }
  }
  return to;
}

}  // namespace

PictureRotation TurnOf(Rotation rotation) {
  switch (rotation) {
    case Rotation::Left90:
      return PictureRotation::Left90;
    case Rotation::BottomUp:
      return PictureRotation::UpsideDown;
    case Rotation::Right90:
      return PictureRotation::Right90;
    case Rotation::Normal:
    case Rotation::Unknown:
      break;
  }
  return PictureRotation::None;
}

namespace {

Image Turned(Image& from, PictureRotation rotation) {
  if (rotation == PictureRotation::None) return std::move(from);
  Image to;
  // A quarter turn swaps the sides: 240 x 180 becomes 180 x 240. The byte count stays the same.
  const bool quarter = rotation != PictureRotation::UpsideDown;
  to.width = quarter ? from.height : from.width;
  to.height = quarter ? from.width : from.height;
  to.rgb.resize(from.rgb.size());
  for (int y = 0; y < from.height; ++y) {
    for (int x = 0; x < from.width; ++x) {
      int tx = x;
      int ty = y;
      switch (rotation) {
        case PictureRotation::Left90:  // the top edge goes to the left
          // In a picture 4 wide, the top right pixel (3, 0) lands at (0, 0) and the top left one
          // at (0, 3).
          tx = y;
          ty = from.width - 1 - x;
          break;
        case PictureRotation::Right90:  // the top edge goes to the right
          tx = from.height - 1 - y;
          ty = x;
          break;
        case PictureRotation::UpsideDown:
          tx = from.width - 1 - x;
          ty = from.height - 1 - y;
          break;
        case PictureRotation::None:
          break;
      }
      std::copy_n(from.At(x, y), kChannels, to.At(tx, ty));
    }
  }
  return to;
}

Thumbnail Failed(ThumbnailFailure failure, std::string reason) {
  Thumbnail t;
  t.failure = failure;
  t.reason = std::move(reason);
  return t;
}

}  // namespace

std::pair<int, int> ThumbnailSize(int width, int height) {
  if (width <= 0 || height <= 0) return {0, 0};
  const int longSide = std::max(width, height);
  const int shortSide = std::min(width, height);
  // Rounds to the nearest pixel in whole numbers: 1600 x 1200 gives (1200 * 480 + 1600) / 3200 =
  // 180. A strip of 1000 x 1 would round to 0 and is held at 1.
  const int shortScaled = std::max<int>(
      1,
      static_cast<int>((static_cast<std::int64_t>(shortSide) * kThumbnailLongSide * 2 + longSide) /
                       (2 * static_cast<std::int64_t>(longSide))));
  return width >= height ? std::pair{kThumbnailLongSide, shortScaled}
                         : std::pair{shortScaled, kThumbnailLongSide};
}

std::optional<std::pair<int, int>> JpegSize(std::span<const std::uint8_t> jpeg) {
  tjhandle decoder = tjInitDecompress();
  if (decoder == nullptr) return std::nullopt;
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colourspace = 0;
  const bool read =
      tjDecompressHeader3(decoder, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width,
                          &height, &subsampling, &colourspace) == 0;
  // Released before the result is looked at, so both returns below leave no handle behind.
  tjDestroy(decoder);
  if (!read || width <= 0 || height <= 0) return std::nullopt;
  return std::pair{width, height};
}

// Either handle may be null when the library cannot start; MakeOnce then reports a failure instead
// of using it.
ThumbnailMaker::ThumbnailMaker() : decoder_(tjInitDecompress()), encoder_(tjInitCompress()) {}

ThumbnailMaker::~ThumbnailMaker() {
  if (decoder_ != nullptr) tjDestroy(decoder_);
  if (encoder_ != nullptr) tjDestroy(encoder_);
}

Thumbnail ThumbnailMaker::Make(std::span<const std::uint8_t> jpeg, PictureRotation rotation) {
  Thumbnail made = MakeOnce(jpeg, rotation);
  if (made.failure != ThumbnailFailure::None) {
    // A decoder that failed may refuse what comes next: a fresh one takes over.
    if (decoder_ != nullptr) tjDestroy(decoder_);
    // The reason was copied into `made` before the old handle went, so it outlives it. Should this
    // give null, the next call fails and tries again.
    decoder_ = tjInitDecompress();
  }
  return made;
}

Thumbnail ThumbnailMaker::MakeOnce(std::span<const std::uint8_t> jpeg, PictureRotation rotation) {
  if (decoder_ == nullptr || encoder_ == nullptr) {
    return Failed(ThumbnailFailure::NotJpeg, "the JPEG library could not be started");
  }
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) {
    return Failed(ThumbnailFailure::NotJpeg, "no JPEG start-of-image marker");
  }
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colourspace = 0;
  if (tjDecompressHeader3(decoder_, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width,
                          &height, &subsampling, &colourspace) != 0) {
    return Failed(ThumbnailFailure::Damaged, tjGetErrorStr2(decoder_));
  }
  if (width <= 0 || height <= 0) return Failed(ThumbnailFailure::Damaged, "no picture size");
  // Multiplied in 64 bits, since 65535 x 65535 does not fit an int.
  if (static_cast<std::int64_t>(width) * height > kLargestPicturePixels) {
    return Failed(ThumbnailFailure::TooLarge,
                  std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }

  const tjscalingfactor scale = ScaleFor(std::max(width, height));
  Image decoded;
  // TJSCALED rounds up, as the decoder does, so the buffer holds the whole scaled picture: 1600 x
  // 1200 at 1/4 needs 400 x 300 x 3 = 360000 bytes.
  decoded.width = TJSCALED(width, scale);
  decoded.height = TJSCALED(height, scale);
  decoded.rgb.resize(static_cast<std::size_t>(decoded.width) *
                     static_cast<std::size_t>(decoded.height) * kChannels);
  // A warning (a stream cut short, a corrupt segment) ends the decoding: a
  // thumbnail half grey would pass for the picture. Progressive streams of
  // absurd scan counts are refused rather than decoded for ever.
  if (tjDecompress2(decoder_, jpeg.data(), static_cast<unsigned long>(jpeg.size()),
                    decoded.rgb.data(), decoded.width, 0, decoded.height, TJPF_RGB,
                    TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
    return Failed(ThumbnailFailure::Damaged, tjGetErrorStr2(decoder_));
  }

  // Taken from the original size, not the decoded one, whose rounding would shift the proportions
  // slightly.
  const auto [thumbWidth, thumbHeight] = ThumbnailSize(width, height);
  Image sized = Resample(decoded, thumbWidth, thumbHeight);
  Image turned = Turned(sized, rotation);

  // A null buffer makes tjCompress2 allocate one itself, which must be given back with tjFree,
  // also after a failed call.
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  if (tjCompress2(encoder_, turned.rgb.data(), turned.width, 0, turned.height, TJPF_RGB, &out,
                  &outSize, TJSAMP_420, kQuality, 0) != 0) {
    if (out != nullptr) tjFree(out);
    return Failed(ThumbnailFailure::Damaged, tjGetErrorStr2(encoder_));
  }
  Thumbnail t;
  t.jpeg.assign(out, out + outSize);
  tjFree(out);
  t.width = turned.width;
  t.height = turned.height;
  return t;
}

}  // namespace tovrex
