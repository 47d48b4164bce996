/*
 * Gives the RGB value of a cell colour; Grey and a value outside the enumeration both give 192,
 * 192, 192.
 */
#include "transfer/cell.h"

namespace tovrex {

Rgb RgbOf(CellColour colour) {
  switch (colour) {
    case CellColour::Cyan:
      return {0, 255, 255};
    case CellColour::Red:
      return {255, 0, 0};
    case CellColour::Grey:
      break;
  }
  return {192, 192, 192};
}

}  // namespace tovrex
