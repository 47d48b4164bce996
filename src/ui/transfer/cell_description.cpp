/*
 * Builds the spoken description of a picture cell by joining translated phrases with a translated
 * separator. CellDescription starts with the picture number and adds the shot time from
 * ShotTimeWords, then the copy and choice states; a part that comes out empty is dropped together
 * with its separator.
 */
#include "ui/transfer/cell_description.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace tovrex {
namespace {

std::string MonthName(int month, Language language) {
  std::vector<std::string> names;
  std::istringstream in(Text(TextId::A11yMonths, language));
  for (std::string name; std::getline(in, name, ',');) names.push_back(name);
  // Months count from 1. A number without a name, such as 0 or 13, is spoken as the number itself.
  if (month < 1 || static_cast<std::size_t>(month) > names.size()) return std::to_string(month);
  return names[static_cast<std::size_t>(month) - 1];
}

}  // namespace

std::string ShotTimeWords(const Picture& picture, Language language) {
  const std::optional<LocalDateTime> shot =
      picture.record ? ShotTime(*picture.record) : std::nullopt;
  if (!shot) return {};
  char clock[8];
  // The remainders keep each part to three characters at most, sign included, so even "-99:-99"
  // and its closing null fit the 8 bytes.
  std::snprintf(clock, sizeof clock, "%02d:%02d", shot->hour % 100, shot->minute % 100);
  return FillText(Text(TextId::A11yShotTime, language),
                  {std::to_string(shot->year), MonthName(shot->month, language),
                   std::to_string(shot->day), clock});
}

std::string CellDescription(CellNumber cell, const Cell& state, const Picture& picture,
                            Language language) {
  const std::string& separator = Text(TextId::A11ySeparator, language);
  std::string words =
      FillText(Text(TextId::A11yPicture, language), {std::to_string(cell.Number())});
  const auto add = [&](const std::string& part) {
    if (!part.empty()) words += separator + part;
  };
  add(ShotTimeWords(picture, language));
  const bool copied = state.copy == CellCopy::Copied;
  if (copied) add(Text(TextId::A11yCopied, language));
  switch (state.state) {
    case CellState::Chosen:
      add(Text(TextId::A11yChosen, language));
      break;
    case CellState::NoRoom:
      // A cell without room is still a chosen one, so both phrases are spoken.
      add(Text(TextId::A11yChosen, language));
      add(Text(TextId::A11yTooBig, language));
      break;
    case CellState::Empty:
    case CellState::Released:
      // A copied cell says so; "not chosen" is for the ones still to copy.
      if (!copied) add(Text(TextId::A11yNotChosen, language));
      break;
  }
  if (state.copy == CellCopy::InFolder) add(Text(TextId::A11yInFolder, language));
  return words;
}

}  // namespace tovrex
