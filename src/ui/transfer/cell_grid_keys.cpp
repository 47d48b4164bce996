/*
 * Watches the key presses of the cell widgets through an event filter and turns them into moves of
 * the focus or into calls of `press_`. current_ is the shared state: CellsChanged keeps it within
 * the shown cells and gives that one cell the Tab stop, and MoveTo relies on it after each move.
 * The owner has to call CellsChanged whenever it shows or hides a cell.
 */
#include "ui/transfer/cell_grid_keys.h"

#include <QKeyEvent>
#include <QWidget>
#include <algorithm>

namespace tovrex {
namespace {

constexpr int kColumns = 10;

}  // namespace

CellGridKeys::CellGridKeys(const CellArray<QWidget*>& cells, std::function<void(CellNumber)> press,
                           QObject* parent)
    : QObject(parent), cells_(cells), press_(std::move(press)) {
  for (const CellNumber k : AllCells()) {
    if (cells_[k] != nullptr) cells_[k]->installEventFilter(this);
  }
  CellsChanged();
}

std::optional<CellNumber> CellGridKeys::LastShown() const {
  std::optional<CellNumber> last;
  // The shown cells are always 1 to N.
  for (const CellNumber k : AllCells()) {
    // isHidden asks for the cell's own flag, so the count is right even while the window itself is
    // not on the screen yet.
    if (cells_[k] == nullptr || cells_[k]->isHidden()) break;
    last = k;
  }
  return last;
}

std::optional<CellNumber> CellGridKeys::CellOf(const QObject* widget) const {
  for (const CellNumber k : AllCells()) {
    if (cells_[k] == widget) return k;
  }
  return std::nullopt;
}

void CellGridKeys::CellsChanged() {
  const std::optional<CellNumber> last = LastShown();
  if (!last) {
    current_ = CellNumber::First();
  } else if (current_ > *last) {
    current_ = *last;
  }
  for (const CellNumber k : AllCells()) {
    if (cells_[k] == nullptr) continue;
    // Clicks leave the focus where the window puts it; only Tab reaches a cell.
    cells_[k]->setFocusPolicy(k == current_ && last && k <= *last ? Qt::TabFocus : Qt::NoFocus);
  }
}

void CellGridKeys::MoveTo(int number) {
  const std::optional<CellNumber> last = LastShown();
  if (!last) return;
  // The clamp makes Left on cell 1 and Right on the last cell end at the cell they started from,
  // where the next test returns.
  const CellNumber cell(std::clamp(number, 1, last->Number()));
  if (cell == current_) return;
  current_ = cell;
  CellsChanged();
  cells_[current_]->setFocus(Qt::TabFocusReason);
}

bool CellGridKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const std::optional<CellNumber> found = CellOf(watched);
  if (!found) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // Keys of the number pad carry KeypadModifier and count as plain; with Shift, Ctrl or Alt the
  // key passes on to the widget.
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  current_ = *found;
  const int cell = found->Number();
  switch (key->key()) {
    case Qt::Key_Left:
      MoveTo(cell - 1);
      return true;
    case Qt::Key_Right:
      MoveTo(cell + 1);
      return true;
    case Qt::Key_Up:
      // From cell 7 there is no row above, so nothing moves, but the key still counts as used.
      if (cell > kColumns) MoveTo(cell - kColumns);
      return true;
    case Qt::Key_Down: {
      const std::optional<CellNumber> last = LastShown();
      // With 22 pictures shown, Down goes from 12 to 22 but stays put on 15, since 25 is not
      // shown.
      if (last && cell + kColumns <= last->Number()) MoveTo(cell + kColumns);
      return true;
    }
    case Qt::Key_Home:
      MoveTo(1);
      return true;
    case Qt::Key_End:
      if (const std::optional<CellNumber> last = LastShown()) MoveTo(last->Number());
      return true;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // A key held down repeats, and each repeat would toggle the cell again.
      if (!key->isAutoRepeat()) press_(*found);
      return true;
    default:
      return false;
  }
}

}  // namespace tovrex
