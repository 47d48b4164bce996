#pragma once
// The picture cells as one stop of the keyboard focus: Tab reaches the
// current cell only; the arrow keys move across the grid of ten columns
// (Up and Down by a row), Home and End go to the first and the last picture
// shown, Space, Return and Enter choose or release the current cell. A cell
// chosen from the keyboard keeps the focus, so that the next one can be
// chosen at once.

#include <QObject>
#include <functional>
#include <optional>

#include "camera/cell_number.h"

class QWidget;

namespace tovrex {

class CellGridKeys final : public QObject {
 public:
  // `cells` must outlive the helper, which is their child's; `press` chooses
  // or releases a cell as a click on it does.
  CellGridKeys(const CellArray<QWidget*>& cells, std::function<void(CellNumber)> press,
               QObject* parent);

  // The cell the focus stops on.
  CellNumber Current() const { return current_; }
  // A cell was shown or hidden: which cell takes the focus may change.
  void CellsChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The last cell shown; nothing while none is.
  std::optional<CellNumber> LastShown() const;
  // The cell `number`, kept within the cells shown.
  void MoveTo(int number);
  std::optional<CellNumber> CellOf(const QObject* widget) const;

  CellArray<QWidget*> cells_;
  std::function<void(CellNumber)> press_;
  CellNumber current_ = CellNumber::First();
};

}  // namespace tovrex
