/*
 * Cuts a picture's fixed-width information text into typed fields. ShotFactsOf checks the length
 * once, which the cuts after it rely on, and the helpers turn blank-padded or coded pieces into
 * values.
 */
#include "gallery/shot_facts.h"

#include "camera/picture_record.h"
#include "photoindex/info_text_pieces.h"
#include "pictures/shot_time.h"

namespace tovrex {
namespace {

std::string Trimmed(std::string text) {
  const std::size_t end = text.find_last_not_of(' ');
  // A text of blanks alone becomes empty.
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

PictureRotation RotationOf(const std::string& text) {
  if (text == RotationText(1)) return PictureRotation::Left90;
  if (text == RotationText(2)) return PictureRotation::UpsideDown;
  if (text == RotationText(3)) return PictureRotation::Right90;
  return PictureRotation::None;
}

// Exactly three digits count: "007" gives 7, while " 12" gives nothing.
std::optional<int> NumberOf(const std::string& digits) {
  if (digits.size() != 3) return std::nullopt;
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<ShotFacts> ShotFactsOf(std::string_view infoText, bool withNumber) {
  if (infoText.size() != kPictureInfoLength) return std::nullopt;
  const std::string text(infoText);
  ShotFacts facts;
  facts.shot = ShotTime(text);
  // Positions count from 1: the last piece, at 92 with length 3, ends at character 94.
  facts.quality = InfoPiece(text, 20, 3);
  facts.recordText = Trimmed(InfoPiece(text, 24, 19));
  facts.rotation = RotationOf(InfoPiece(text, 66, 8));
  facts.shutter = Trimmed(InfoPiece(text, 75, 6));
  facts.flash = InfoPiece(text, 82, 9) == FlashText(1);
  if (withNumber) facts.number = NumberOf(InfoPiece(text, 92, 3));
  return facts;
}

}  // namespace tovrex
