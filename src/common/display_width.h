#pragma once
// The width of a text on a terminal, in columns: wide characters (kanji,
// kana, full-width forms) take two, half-width katakana and ASCII one.

#include <cstddef>
#include <string>
#include <string_view>

namespace tovrex {

// Columns of the UTF-8 text `text`; a malformed byte counts as one column.
std::size_t DisplayWidth(std::string_view text);

// `text` followed by blanks up to `columns` columns (left-aligned), or
// preceded by them (right-aligned); a wider text is left as it is.
std::string PadToWidth(std::string_view text, std::size_t columns, bool rightAligned = false);

}  // namespace tovrex
