#pragma once
// The output format as TOVREX.INI numbers it: 1 JPEG files, any other value
// camera files, for tests whose cases are written as the file's numbers.

#include "common/settings.h"

namespace tovrex::testing {

inline PictureFormat FormatOfNumber(int jpegOutput) {
  return jpegOutput == 1 ? PictureFormat::Jpeg : PictureFormat::Camera;
}

}  // namespace tovrex::testing
