#pragma once
// A picture cell: cell k stands for the k-th picture listed from the camera's
// directory.

#include <string>

namespace tovrex {

// Light grey RGB(192,192,192): not selected; cyan RGB(0,255,255): selected;
// red RGB(255,0,0): selected but over the free space.
enum class CellColour { Grey, Cyan, Red };

struct Cell {
  bool shown = false;
  CellColour colour = CellColour::Grey;
  // Not yet copied in this window. A pending cell is drawn filled with its
  // colour, a copied one without a background of its own.
  bool pending = true;
  // The file of the output folder that already holds the picture (found by
  // its content); empty when the folder has none.
  std::string inFolder;

  // Still to be copied: not copied in this window, nor in the folder before.
  bool LeftToCopy() const { return shown && pending && inFolder.empty(); }
};

struct Rgb {
  int red, green, blue;
};
Rgb RgbOf(CellColour colour);

}  // namespace tovrex
