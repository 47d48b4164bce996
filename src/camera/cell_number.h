#pragma once
// The cells of the transfer window's grid: cell k stands for the k-th
// picture listed from the camera's directory, 1 to 110. A cell number is a
// type of its own, and values kept per cell are kept in a CellArray indexed
// by it, so that no plain number picks an element.

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace tovrex {

inline constexpr int kCellCount = 110;

class CellNumber {
 public:
  // Cell `number`, 1 to 110; a number from outside (a click, the command
  // line) goes through Of().
  constexpr explicit CellNumber(int number) : number_(number) {
    if (number < 1 || number > kCellCount) throw std::out_of_range("no such cell");
  }
  // Cell `number`; nothing for a number outside 1 to 110.
  static constexpr std::optional<CellNumber> Of(int number) {
    if (number < 1 || number > kCellCount) return std::nullopt;
    return CellNumber(number);
  }
  static constexpr CellNumber First() { return CellNumber(1); }
  static constexpr CellNumber Last() { return CellNumber(kCellCount); }

  // 1 to 110, as the cell is captioned.
  constexpr int Number() const { return number_; }
  // 0 to 109: the cell's place in a CellArray.
  constexpr std::size_t Index() const { return static_cast<std::size_t>(number_ - 1); }
  // The cell after this one; nothing after the last.
  constexpr std::optional<CellNumber> Next() const { return Of(number_ + 1); }

  friend constexpr bool operator==(CellNumber, CellNumber) = default;
  friend constexpr auto operator<=>(CellNumber, CellNumber) = default;

 private:
  int number_;
};

// The cells from `first` to the last, in order: `for (CellNumber cell : CellsFrom(...))`.
class CellRange {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = CellNumber;
    using difference_type = std::ptrdiff_t;
    using pointer = const CellNumber*;
    using reference = CellNumber;

    constexpr Iterator() = default;
    constexpr explicit Iterator(int number) : number_(number) {}
    constexpr CellNumber operator*() const { return CellNumber(number_); }
    constexpr Iterator& operator++() {
      ++number_;
      return *this;
    }
    constexpr Iterator operator++(int) {
      Iterator before = *this;
      ++number_;
      return before;
    }
    friend constexpr bool operator==(Iterator, Iterator) = default;

   private:
    int number_ = kCellCount + 1;
  };

  constexpr CellRange(CellNumber first, CellNumber last)
      : first_(first.Number()), end_(last.Number() + 1) {}
  constexpr Iterator begin() const { return Iterator(first_); }
  constexpr Iterator end() const { return Iterator(end_ < first_ ? first_ : end_); }

 private:
  int first_;
  int end_;
};

// Every cell, 1 to 110.
constexpr CellRange AllCells() { return {CellNumber::First(), CellNumber::Last()}; }
// The cells after `cell`.
constexpr CellRange CellsAfter(CellNumber cell) {
  if (cell == CellNumber::Last()) return {CellNumber::Last(), CellNumber::First()};
  return {*cell.Next(), CellNumber::Last()};
}

// One value for each cell.
template <typename T>
class CellArray {
 public:
  constexpr T& operator[](CellNumber cell) { return values_[cell.Index()]; }
  constexpr const T& operator[](CellNumber cell) const { return values_[cell.Index()]; }
  constexpr void fill(const T& value) { values_.fill(value); }

 private:
  std::array<T, kCellCount> values_{};
};

}  // namespace tovrex
