#pragma once
// What a picture's 94-character information text says, field by field: the
// one place where the gallery reads that text.

#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace tovrex {

// How the picture is to be turned to be seen as the camera shows it.
enum class PictureRotation {
  None,
  Left90,      // a quarter turn to the left (counter-clockwise)
  UpsideDown,  // a half turn
  Right90,     // a quarter turn to the right (clockwise)
};

struct ShotFacts {
  std::optional<LocalDateTime> shot;  // nothing when the stamp is no real date and time
  std::string quality;                // "FIN", "STD", "ECN" or "---"
  std::string shutter;                // "1/60", "1/7.5", ... or "-AUTO-", without blanks
  bool flash = false;
  std::string recordText;  // the record's 19 bytes, trailing blanks cut
  PictureRotation rotation = PictureRotation::None;
  // The number at the end of the text (the picture's cell when it was
  // copied); nothing when the text does not carry one.
  std::optional<int> number;
};

// The facts of `infoText`; nothing for a text that is not 94 characters long.
// `withNumber`: the text's last three characters are a real number (a JPEG
// file's comment), not one made up when the record was decoded.
std::optional<ShotFacts> ShotFactsOf(std::string_view infoText, bool withNumber);

}  // namespace tovrex
