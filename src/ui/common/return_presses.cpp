/*
 * Puts one event filter, owned by the window, on its push buttons, turning a plain Return or Enter
 * into a click.
 */
#include "ui/common/return_presses.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace tovrex {
namespace {

class ReturnPresses final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // The keypad's Enter carries KeypadModifier, so that one is ignored; Ctrl+Return, say, passes
    // on unchanged.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (button == nullptr || !button->isEnabled() || !button->isVisible()) return false;
    // A held key clicks once; its repeats are still consumed, so nothing else acts on them.
    if (!key->isAutoRepeat()) button->click();
    return true;
  }
};

}  // namespace

void PressButtonsOnReturn(QWidget* window) {
  if (window == nullptr) return;
  auto* filter = new ReturnPresses(window);
  for (QPushButton* button : window->findChildren<QPushButton*>()) {
    button->installEventFilter(filter);
  }
}

}  // namespace tovrex
