/*
 * Formats a picture's values in a fixed order, with the size last.
 */
#include "transfer/picture_info.h"

namespace tovrex {

std::array<std::string, 6> PictureInfoValues(const Picture& picture) {
  const std::string size = std::to_string(picture.FileSize()) + " byte";
  // The size needs no record and is ready before this check; the other values read it.
  if (!picture.record) return {"", "", "", "", "", size};
  const PictureRecord& r = *picture.record;
  return {StampDateText(r.shot),  StampClockText(r.shot),  QualityText(r.quality),
          ShutterText(r.shutter), r.flash ? "ON " : "OFF", size};
}

}  // namespace tovrex
