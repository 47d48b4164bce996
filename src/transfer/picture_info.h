#pragma once
// The six values of a picture as the information frame shows them, cut from
// its information text by position.

#include <array>
#include <string>

#include "common/picture_table.h"

namespace tovrex {

// Shot date, shot time, quality, shutter speed, flash ("ON " or "OFF") and
// the file size followed by " byte". A text that was never decoded gives
// empty (or shorter) pieces.
std::array<std::string, 6> PictureInfoValues(const PictureTable& pictures, int cell);

}  // namespace tovrex
