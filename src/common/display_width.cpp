/*
 * Measures UTF-8 text in terminal columns by decoding it code point by code point, and pads by
 * that width instead of by bytes.
 */
#include "common/display_width.h"

#include <cstdint>

namespace tovrex {
namespace {

// Code points shown two columns wide (East Asian Wide and Fullwidth).
bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
         (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

std::size_t DisplayWidth(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::size_t length = 1;
    char32_t c = lead;
    if (lead >= 0xF0 && lead < 0xF8) {
      length = 4;
      c = lead & 0x07;
    } else if (lead >= 0xE0) {
      length = lead < 0xF0 ? 3 : 1;
      c = lead & 0x0F;
    } else if (lead >= 0xC0) {
      length = 2;
      c = lead & 0x1F;
    }
    // Each following byte must have the form 10xxxxxx and gives six bits. E6 97 A5 starts with 6,
    // becomes 0x197 and then 0x65E5, which is wide: two columns for three bytes.
    if (length > 1) {
      bool whole = i + length <= text.size();
      for (std::size_t k = 1; whole && k < length; ++k) {
        const auto next = static_cast<std::uint8_t>(text[i + k]);
        if ((next & 0xC0) != 0x80) whole = false;
        c = (c << 6) | (next & 0x3F);
      }
      if (!whole) {
        // Just the lead byte is consumed, so the bytes after it are examined afresh.
        length = 1;
        c = lead;
      }
    }
    columns += length > 1 && IsWide(c) ? 2u : 1u;
    i += length;
  }
  return columns;
}

std::string PadToWidth(std::string_view text, std::size_t columns, bool rightAligned) {
  const std::size_t width = DisplayWidth(text);
  // The comparison comes first because the unsigned difference would wrap around for a text that
  // is too wide.
  const std::string blanks(width < columns ? columns - width : 0, ' ');
  return rightAligned ? blanks + std::string(text) : std::string(text) + blanks;
}

}  // namespace tovrex
