#pragma once
// A picture cell of the transfer window: cell k stands for the k-th picture
// of the camera's directory.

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
};

struct Rgb {
  int red, green, blue;
};
Rgb RgbOf(CellColour colour);

}  // namespace tovrex
