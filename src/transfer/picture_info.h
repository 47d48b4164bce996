#pragma once
// The six values of a picture as the information frame shows them.

#include <array>
#include <string>

#include "camera/picture_table.h"

namespace tovrex {

// Shot date ("97/05/23"), shot time ("14:07:41"), quality, shutter speed
// ("1/60  "), flash ("ON " or "OFF") and the file size followed by " byte".
// A picture without a record gives empty values and its size.
std::array<std::string, 6> PictureInfoValues(const Picture& picture);

}  // namespace tovrex
