#include "ui/transfer/cell_grid_keys.h"

#include <QKeyEvent>
#include <QWidget>
#include <algorithm>

namespace tovrex {
namespace {

constexpr int kColumns = 10;

}  // namespace

CellGridKeys::CellGridKeys(const std::array<QWidget*, kCellCount + 1>& cells,
                           std::function<void(int)> press, QObject* parent)
    : QObject(parent), cells_(cells), press_(std::move(press)) {
  for (int k = 1; k <= kCellCount; ++k) {
    if (cells_[k] != nullptr) cells_[k]->installEventFilter(this);
  }
  CellsChanged();
}

int CellGridKeys::LastShown() const {
  int last = 0;
  // The shown cells are always 1 to N.
  while (last < kCellCount && cells_[last + 1] != nullptr && !cells_[last + 1]->isHidden()) ++last;
  return last;
}

void CellGridKeys::CellsChanged() {
  const int last = LastShown();
  if (current_ > last) current_ = std::max(1, last);
  for (int k = 1; k <= kCellCount; ++k) {
    if (cells_[k] == nullptr) continue;
    // Clicks leave the focus where the window puts it; only Tab reaches a cell.
    cells_[k]->setFocusPolicy(k == current_ && k <= last ? Qt::TabFocus : Qt::NoFocus);
  }
}

void CellGridKeys::MoveTo(int cell) {
  const int last = LastShown();
  if (last == 0) return;
  cell = std::clamp(cell, 1, last);
  if (cell == current_) return;
  current_ = cell;
  CellsChanged();
  cells_[current_]->setFocus(Qt::TabFocusReason);
}

bool CellGridKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int cell =
      static_cast<int>(std::find(cells_.begin(), cells_.end(), watched) - cells_.begin());
  if (cell < 1 || cell > kCellCount) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  current_ = cell;
  switch (key->key()) {
    case Qt::Key_Left:
      MoveTo(cell - 1);
      return true;
    case Qt::Key_Right:
      MoveTo(cell + 1);
      return true;
    case Qt::Key_Up:
      if (cell > kColumns) MoveTo(cell - kColumns);
      return true;
    case Qt::Key_Down:
      if (cell + kColumns <= LastShown()) MoveTo(cell + kColumns);
      return true;
    case Qt::Key_Home:
      MoveTo(1);
      return true;
    case Qt::Key_End:
      MoveTo(LastShown());
      return true;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!key->isAutoRepeat()) press_(cell);
      return true;
    default:
      return false;
  }
}

}  // namespace tovrex
