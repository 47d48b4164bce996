#pragma once
// Pieces of a picture's 94-character information text, cut by position.

#include <cstddef>
#include <string>

namespace tovrex {

// Characters `first` to `first + count - 1` (counted from 1) of `infoText`, as
// far as the text has them: a short text gives a short or empty piece.
std::string InfoPiece(const std::string& infoText, std::size_t first, std::size_t count);

// Characters 1 to 23 (shot date, time, quality), a blank, characters 74 to 90
// (shutter speed, flash): the text line of a picture page and an index entry.
std::string ShotSummary(const std::string& infoText);

}  // namespace tovrex
