#pragma once
// Cells and pictures as tests write them: cell numbers from plain numbers,
// and a picture of a given size.

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "camera/cell_number.h"
#include "camera/picture_table.h"

namespace tovrex {

// A cell in a test's message: its number.
inline void PrintTo(CellNumber cell, std::ostream* os) { *os << "cell " << cell.Number(); }
// A record: its information text and its lengths.
inline void PrintTo(const PictureRecord& record, std::ostream* os) {
  *os << "\"" << InfoText(record) << "\", " << record.fileSize << " bytes";
}

}  // namespace tovrex

namespace tovrex::testing {

inline std::vector<CellNumber> Cells(std::initializer_list<int> numbers) {
  std::vector<CellNumber> cells;
  for (const int n : numbers) cells.emplace_back(n);
  return cells;
}

// A listed picture whose record says its camera file has `fileSize` bytes.
inline Picture PictureOfSize(std::int32_t fileSize, int number = 1) {
  Picture picture;
  picture.number = number;
  picture.record = PictureRecord{};
  picture.record->fileSize = fileSize;
  picture.record->jpegLength = fileSize - static_cast<std::int32_t>(kPictureRecordLength);
  return picture;
}

// The record an information text stands for; a test's text that is none
// the program writes is a mistake of the test.
inline PictureRecord RecordOf(std::string_view infoText) {
  const std::optional<PictureRecord> record = ParseInfoText(infoText);
  if (!record) throw std::invalid_argument("no information text: " + std::string(infoText));
  return *record;
}

}  // namespace tovrex::testing
