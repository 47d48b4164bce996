/*
 * Encodes an RGB picture as a baseline JPEG whose size can be raised by an exact number of bytes.
 * The headers are written first, then the picture goes through in 8 by 8 blocks: colour
 * conversion, DCT, quantisation, zigzag order and Huffman codes. The tables written to the headers
 * are the same ones used for encoding, so a change to one reaches both sides. From the scan header
 * to the end marker, output passes through one BitWriter, which has to be finished before the
 * marker is added.
 */
#include "jpeg_encoder.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace tovrex::emulator {

namespace {

// Entry k is the row-major index of the k-th coefficient in the file: kZigzag[2] is 8, row 1 and
// column 0.
constexpr std::array<std::uint8_t, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Natural (row-major) order.
constexpr std::array<std::uint8_t, 64> kLumaQuant = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<std::uint8_t, 64> kChromaQuant = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Entry i counts the codes of i + 1 bits. The counts must add up to the length of the value list,
// here 12, because BuildTable walks that list without a check of its own.
constexpr std::array<std::uint8_t, 16> kDcLumaBits = {0, 1, 5, 1, 1, 1, 1, 1,
                                                      1, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<std::uint8_t, 16> kDcChromaBits = {0, 3, 1, 1, 1, 1, 1, 1,
                                                        1, 1, 1, 0, 0, 0, 0, 0};
constexpr std::array<std::uint8_t, 12> kDcValues = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

constexpr std::array<std::uint8_t, 16> kAcLumaBits = {0, 2, 1, 3, 3, 2, 4, 3,
                                                      5, 5, 4, 4, 0, 0, 1, 0x7d};
// The high four bits of a value are the number of zeros skipped, the low four the bit size of the
// coefficient after them. 0x00 ends a block and 0xF0 stands for sixteen zeros.
constexpr std::array<std::uint8_t, 162> kAcLumaValues = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
    0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
    0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
    0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

constexpr std::array<std::uint8_t, 16> kAcChromaBits = {0, 2, 1, 2, 4, 4, 3, 4,
                                                        7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr std::array<std::uint8_t, 162> kAcChromaValues = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
    0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
    0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
    0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

struct HuffmanCode {
  std::uint16_t code = 0;
  std::uint8_t length = 0;
};
using HuffmanTable = std::array<HuffmanCode, 256>;

// Canonical codes from the counts per length, as the standard's Annex C builds them.
template <std::size_t N>
HuffmanTable BuildTable(const std::array<std::uint8_t, 16>& bits,
                        const std::array<std::uint8_t, N>& values) {
  // Symbols that are not in `values` keep length 0, and writing one would put out no bits at all.
  HuffmanTable table{};
  // A code of `length` bits; the tables' counts keep it below 1 << length.
  std::uint32_t code = 0;
  std::size_t k = 0;
  for (std::size_t length = 1; length <= 16; ++length) {
    for (int i = 0; i < bits[length - 1]; ++i) {
      // For the luma DC table, value 0 gets 00, values 1 to 5 get 010 to 110, and value 6 gets
      // 1110.
      table[values[k++]] = {static_cast<std::uint16_t>(code), static_cast<std::uint8_t>(length)};
      ++code;
    }
    code <<= 1;
  }
  return table;
}

// Collects bits, highest first, and appends each full byte to the output. Up to seven bits may be
// waiting here, so nothing else may write to the same output until Finish has been called.
class BitWriter {
 public:
  explicit BitWriter(Bytes& out) : out_(out) {}
  void Put(std::uint32_t bits, unsigned count) {
    for (unsigned i = count; i-- > 0;) {
      accumulator_ =
          static_cast<std::uint8_t>((std::uint32_t{accumulator_} << 1) | ((bits >> i) & 1));
      if (++filled_ == 8) Emit();
    }
  }
  void Finish() {
    while (filled_ != 0) Put(1, 1);  // pad with one bits
  }

 private:
  void Emit() {
    out_.push_back(accumulator_);
    // In scan data an FF would be read as the start of a marker; the zero after it tells the
    // decoder that it is data.
    if (accumulator_ == 0xFF) out_.push_back(0x00);
    accumulator_ = 0;
    filled_ = 0;
  }
  Bytes& out_;
  std::uint8_t accumulator_ = 0;
  int filled_ = 0;
};

void PutMarker(Bytes& out, std::uint8_t marker) {
  out.push_back(0xFF);
  out.push_back(marker);
}

// High byte first, as JPEG stores its lengths and sizes; bits above the lowest sixteen are lost,
// so values must not exceed 65535.
void PutWord(Bytes& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

// Adds exactly `padding` bytes. A comment segment takes at least four, two for the marker and two
// for the length, so smaller amounts become fill bytes.
void PutPadding(Bytes& out, std::size_t padding) {
  static constexpr std::size_t kMaxSegment = 65535 + 2;  // marker and length included
  if (padding < 4) {
    out.insert(out.end(), padding, 0xFF);  // fill bytes in front of the next marker
    return;
  }
  while (padding > 0) {
    std::size_t segment = padding;
    if (segment > kMaxSegment) {
      segment = kMaxSegment;
      // For 65540 bytes a full segment of 65537 would leave 3, too few for another; taking 65536
      // leaves 4, an empty comment.
      if (padding - segment < 4) segment = padding - 4;  // leave room for a last segment
    }
    PutMarker(out, 0xFE);
    // The length field counts itself but not the marker.
    PutWord(out, segment - 2);
    for (std::size_t i = 4; i < segment; ++i) out.push_back(static_cast<std::uint8_t>('.'));
    padding -= segment;
  }
}

void PutQuantTable(Bytes& out, int id, const std::array<std::uint8_t, 64>& table) {
  // The high four bits of this byte stay 0, which declares 8-bit entries; with the 64 values a
  // table takes 65 bytes.
  out.push_back(static_cast<std::uint8_t>(id));
  for (const std::uint8_t k : kZigzag) out.push_back(table[k]);
}

template <std::size_t N>
void PutHuffmanTable(Bytes& out, int class_and_id, const std::array<std::uint8_t, 16>& bits,
                     const std::array<std::uint8_t, N>& values) {
  // High four bits: 0 for DC, 1 for AC. Low four bits: the table number that the scan header
  // refers to.
  out.push_back(static_cast<std::uint8_t>(class_and_id));
  out.insert(out.end(), bits.begin(), bits.end());
  out.insert(out.end(), values.begin(), values.end());
}

// Number of bits in the magnitude: 5 and -5 both give 3, and 0 gives 0.
unsigned BitSize(int value) {
  int magnitude = value < 0 ? -value : value;
  unsigned size = 0;
  while (magnitude != 0) {
    ++size;
    magnitude >>= 1;
  }
  return size;
}

void PutValue(BitWriter& bits, const HuffmanCode& code, int value, unsigned size) {
  bits.Put(code.code, code.length);
  if (size > 0) {
    const int coded = value < 0 ? value - 1 : value;  // ones' complement for negatives
    // With size 2, 3 is written as 11 and -3 as 00; a leading 0 thus tells the decoder that the
    // value is negative.
    bits.Put(static_cast<std::uint32_t>(coded) & ((1u << size) - 1), size);
  }
}

struct DctTable {
  double c[8][8];
  DctTable() {
    const double pi = std::acos(-1.0);
    for (int u = 0; u < 8; ++u) {
      // These factors make the transform orthonormal, so a flat block of value 100 gets a first
      // coefficient of 800, which the luma table's 16 turns into 50.
      const double scale = u == 0 ? std::sqrt(0.125) : 0.5;
      for (int x = 0; x < 8; ++x) c[u][x] = scale * std::cos((2 * x + 1) * u * pi / 16);
    }
  }
};

// Forward DCT and quantisation of one level-shifted block; result in zigzag order.
std::array<int, 64> TransformBlock(const double (&block)[64],
                                   const std::array<std::uint8_t, 64>& quant) {
  static const DctTable dct;
  double rows[64];
  // The two-dimensional transform is split into rows first and columns second, which takes 16
  // multiplications per coefficient instead of 64.
  for (std::size_t y = 0; y < 8; ++y)
    for (std::size_t u = 0; u < 8; ++u) {
      double sum = 0;
      for (std::size_t x = 0; x < 8; ++x) sum += dct.c[u][x] * block[y * 8 + x];
      rows[y * 8 + u] = sum;
    }
  std::array<int, 64> natural{};
  for (std::size_t u = 0; u < 8; ++u)
    for (std::size_t v = 0; v < 8; ++v) {
      double sum = 0;
      for (std::size_t y = 0; y < 8; ++y) sum += dct.c[v][y] * rows[y * 8 + u];
      // Here v is the vertical frequency and u the horizontal one, matching the row-major layout
      // of `quant`.
      natural[v * 8 + u] = static_cast<int>(std::lround(sum / quant[v * 8 + u]));
    }
  std::array<int, 64> zigzag{};
  for (std::size_t k = 0; k < 64; ++k) zigzag[k] = natural[kZigzag[k]];
  return zigzag;
}

void EncodeBlock(BitWriter& bits, const std::array<int, 64>& coefficients, int& previous_dc,
                 const HuffmanTable& dc, const HuffmanTable& ac) {
  // The first coefficient is stored as the difference from the previous block of the same
  // component, so each component needs its own `previous_dc`, and blocks must be encoded in file
  // order.
  const int diff = coefficients[0] - previous_dc;
  previous_dc = coefficients[0];
  const unsigned dc_size = BitSize(diff);
  PutValue(bits, dc[dc_size], diff, dc_size);
  unsigned run = 0;
  for (std::size_t k = 1; k < 64; ++k) {
    if (coefficients[k] == 0) {
      ++run;
      continue;
    }
    // A symbol has room for a run of at most 15. After 18 zeros, one 0xF0 covers 16 and the
    // coefficient's own symbol carries the other 2.
    while (run > 15) {
      bits.Put(ac[0xF0].code, ac[0xF0].length);
      run -= 16;
    }
    const unsigned size = BitSize(coefficients[k]);
    PutValue(bits, ac[(run << 4) | size], coefficients[k], size);
    run = 0;
  }
  // Zeros at the end need just this one code, however many they are; a block whose last
  // coefficient is not zero must go without it.
  if (run > 0) bits.Put(ac[0x00].code, ac[0x00].length);
}

}  // namespace

Bytes EncodeBaselineJpeg(const RgbImage& image, std::size_t padding) {
  static const HuffmanTable dc_luma = BuildTable(kDcLumaBits, kDcValues);
  static const HuffmanTable dc_chroma = BuildTable(kDcChromaBits, kDcValues);
  static const HuffmanTable ac_luma = BuildTable(kAcLumaBits, kAcLumaValues);
  static const HuffmanTable ac_chroma = BuildTable(kAcChromaBits, kAcChromaValues);

  Bytes out;
  out.reserve(padding + 1024 + static_cast<std::size_t>(image.width * image.height));
  PutMarker(out, 0xD8);
  // Directly after the start marker, where both comment segments and fill bytes may stand; the
  // picture data is the same for any padding.
  PutPadding(out, padding);

  PutMarker(out, 0xDB);
  PutWord(out, 2 + 2 * 65);
  PutQuantTable(out, 0, kLumaQuant);
  PutQuantTable(out, 1, kChromaQuant);

  PutMarker(out, 0xC0);
  PutWord(out, 8 + 3 * 3);
  out.push_back(8);
  // The frame header takes the height before the width.
  PutWord(out, static_cast<std::size_t>(image.height));
  PutWord(out, static_cast<std::size_t>(image.width));
  out.push_back(3);
  for (int component = 1; component <= 3; ++component) {
    out.push_back(static_cast<std::uint8_t>(component));
    // Sampling 1 by 1 for all three components, so colour is kept at full resolution and each step
    // of the scan holds one block of each.
    out.push_back(0x11);
    out.push_back(component == 1 ? 0 : 1);
  }

  PutMarker(out, 0xC4);
  // Each table takes one byte for class and number, 16 counts and its values: 2 + 2 * 29 + 2 * 179
  // = 418.
  PutWord(out, 2 + 2 * (17 + kDcValues.size()) + 2 * (17 + kAcLumaValues.size()));
  PutHuffmanTable(out, 0x00, kDcLumaBits, kDcValues);
  PutHuffmanTable(out, 0x10, kAcLumaBits, kAcLumaValues);
  PutHuffmanTable(out, 0x01, kDcChromaBits, kDcValues);
  PutHuffmanTable(out, 0x11, kAcChromaBits, kAcChromaValues);

  PutMarker(out, 0xDA);
  PutWord(out, 6 + 2 * 3);
  out.push_back(3);
  out.push_back(1);
  // DC table 0 and AC table 0 for luma; 0x11 below selects table 1 of both kinds for the two
  // colour components.
  out.push_back(0x00);
  out.push_back(2);
  out.push_back(0x11);
  out.push_back(3);
  out.push_back(0x11);
  // Coefficients 0 to 63 in a single pass without successive approximation, as baseline requires.
  out.push_back(0);
  out.push_back(63);
  out.push_back(0);

  BitWriter bits(out);
  int dc[3] = {0, 0, 0};
  // The size need not be a multiple of 8: a picture of 20 by 10 gives 3 by 2 blocks, and columns
  // 20 to 23 repeat column 19.
  for (int by = 0; by < image.height; by += 8) {
    for (int bx = 0; bx < image.width; bx += 8) {
      double planes[3][64];
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          // Edge blocks repeat the last row and column.
          const int sx = bx + x < image.width ? bx + x : image.width - 1;
          const int sy = by + y < image.height ? by + y : image.height - 1;
          const std::uint8_t* p = &image.rgb[image.Offset(sx, sy)];
          const double r = p[0], g = p[1], b = p[2];
          // Only luma is shifted by 128. The colour planes are already centred on zero, because
          // the offset of 128 in the usual formula and the level shift cancel out.
          planes[0][y * 8 + x] = 0.299 * r + 0.587 * g + 0.114 * b - 128;
          planes[1][y * 8 + x] = -0.168736 * r - 0.331264 * g + 0.5 * b;
          planes[2][y * 8 + x] = 0.5 * r - 0.418688 * g - 0.081312 * b;
        }
      }
      // The order within a step must follow the scan header, components 1, 2 and 3.
      EncodeBlock(bits, TransformBlock(planes[0], kLumaQuant), dc[0], dc_luma, ac_luma);
      EncodeBlock(bits, TransformBlock(planes[1], kChromaQuant), dc[1], dc_chroma, ac_chroma);
      EncodeBlock(bits, TransformBlock(planes[2], kChromaQuant), dc[2], dc_chroma, ac_chroma);
    }
  }
  // Writes out the last partial byte; the end marker goes straight to `out` and would otherwise
  // overtake those bits.
  bits.Finish();
  PutMarker(out, 0xD9);
  return out;
}

}  // namespace tovrex::emulator
