#pragma once
// The picture cells as one stop of the keyboard focus: Tab reaches the
// current cell only; the arrow keys move across the grid of ten columns
// (Up and Down by a row), Home and End go to the first and the last picture
// shown, Space, Return and Enter choose or release the current cell. A cell
// chosen from the keyboard keeps the focus, so that the next one can be
// chosen at once.

#include <QObject>
#include <array>
#include <functional>

#include "common/picture_table.h"

class QWidget;

namespace tovrex {

class CellGridKeys final : public QObject {
 public:
  // `cells` (1 to kCellCount) must outlive the helper, which is their
  // child's; `press` chooses or releases a cell as a click on it does.
  CellGridKeys(const std::array<QWidget*, kCellCount + 1>& cells, std::function<void(int)> press,
               QObject* parent);

  // The cell the focus stops on.
  int Current() const { return current_; }
  // A cell was shown or hidden: which cell takes the focus may change.
  void CellsChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int LastShown() const;
  void MoveTo(int cell);

  std::array<QWidget*, kCellCount + 1> cells_;
  std::function<void(int)> press_;
  int current_ = 1;
};

}  // namespace tovrex
