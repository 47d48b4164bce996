#pragma once
// A picture cell: cell k stands for the k-th picture listed from the camera's
// directory. What the session keeps of it is its state (whether it is shown
// and chosen) and where its picture is besides the camera; how it is drawn is
// the front end's affair.

#include <cstdint>
#include <string>

namespace tovrex {

enum class CellState : std::uint8_t {
  Empty,     // no picture listed in it: not shown
  Released,  // listed, not chosen
  Chosen,    // chosen for the next run
  NoRoom,    // chosen, but beyond the free space of the output folder
};

// Where the cell's picture is besides the camera.
enum class CellCopy : std::uint8_t {
  None,      // nowhere else
  InFolder,  // the output folder held it already (found by its content)
  Copied,    // this session copied it
};

struct Cell {
  CellState state = CellState::Empty;
  CellCopy copy = CellCopy::None;
  // The output folder's file that holds the picture (InFolder, Copied);
  // empty otherwise.
  std::string file;

  bool Shown() const { return state != CellState::Empty; }
  // Chosen, whether or not there is room for it.
  bool Chosen() const { return state == CellState::Chosen || state == CellState::NoRoom; }
  // Still to be copied: not copied in this session, nor in the folder before.
  bool LeftToCopy() const { return Shown() && copy == CellCopy::None; }

  bool operator==(const Cell&) const = default;
};

}  // namespace tovrex
