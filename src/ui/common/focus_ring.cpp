/*
 * Draws a black and yellow ring round the control that has the focus, with a ring for each window
 * it is installed on. InstallFocusRing creates the ring hidden, and the application's focusChanged
 * signal then moves it from control to control. QFocusFrame follows the control's position and
 * size, taking its margins and stacking from RingStyle.
 */
#include "ui/common/focus_ring.h"

#include <QApplication>
#include <QFocusFrame>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QWidget>

namespace tovrex {
namespace {

constexpr int kRingWidth = 4;  // black, yellow, yellow, black
const QColor kRingColour(255, 220, 0);

// The ring's own metrics: a ring wider than the style's, drawn above the
// control so that neighbours close by do not cover it.
class RingStyle final : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    // The margin is how far the frame reaches beyond the control on each side, so the ring lies
    // outside it: a control of 100 x 20 gets a frame of 108 x 28.
    if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin) return kRingWidth;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_FocusFrame_AboveWidget) return 1;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

class FocusRing final : public QFocusFrame {
 public:
  explicit FocusRing(QWidget* window) : QFocusFrame(window), window_(window) {
    setObjectName(QStringLiteral("focusRing"));
    auto* style = new RingStyle;
    // A widget does not own the style set on it; the parent link deletes the style with the ring.
    style->setParent(this);
    setStyle(style);
  }
  const QWidget* Window() const { return window_; }

 protected:
  // Paints three nested frames from the outside in: black on pixel 0, yellow on pixels 1 and 2,
  // black on pixel 3.
  void paintEvent(QPaintEvent*) override {
    if (widget() == nullptr) return;
    QPainter painter(this);
    const QRect outer = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    Frame(painter, outer, 1);
    painter.setBrush(kRingColour);
    Frame(painter, outer.adjusted(1, 1, -1, -1), kRingWidth - 2);
    painter.setBrush(Qt::black);
    Frame(painter, outer.adjusted(kRingWidth - 1, kRingWidth - 1, 1 - kRingWidth, 1 - kRingWidth),
          1);
  }

 private:
  // A frame `width` pixels wide along the inside of `r`.
  static void Frame(QPainter& painter, const QRect& r, int width) {
    painter.drawRect(QRect(r.left(), r.top(), r.width(), width));
    // QRect's bottom() and right() are the last pixels inside, hence the + 1.
    painter.drawRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width));
    painter.drawRect(QRect(r.left(), r.top(), width, r.height()));
    painter.drawRect(QRect(r.right() - width + 1, r.top(), width, r.height()));
  }

  // Turns null by itself when the window is destroyed.
  QPointer<QWidget> window_;
};

FocusRing* RingOf(const QWidget* window) {
  // The search is recursive because QFocusFrame can move itself under another parent within the
  // window. It goes by the object name, which must match the one set in the constructor.
  return window == nullptr ? nullptr : window->findChild<FocusRing*>(QStringLiteral("focusRing"));
}

}  // namespace

void InstallFocusRing(QWidget* window) {
  // A second call for the same window changes nothing, so there is no second ring or connection.
  if (window == nullptr || RingOf(window) != nullptr) return;
  auto* ring = new FocusRing(window);
  ring->hide();
  // With the ring as context the connection ends when the ring is deleted; the application object
  // outlives it.
  QObject::connect(qApp, &QApplication::focusChanged, ring, [ring](QWidget*, QWidget* now) {
    // Focus in another window leaves the ring where the focus comes back to.
    if (now == nullptr || now->window() != ring->Window() || now->isWindow()) return;
    ring->setWidget(now);
  });
  // The signal reports changes only, so a control that already has the focus gets its ring here.
  if (QWidget* focused = window->focusWidget(); focused != nullptr && window->isActiveWindow()) {
    ring->setWidget(focused);
  }
}

QWidget* FocusRingTarget(const QWidget* window) {
  const FocusRing* ring = RingOf(window);
  // Also null while the ring is hidden, as it is before a control first takes the focus.
  return ring != nullptr && ring->isVisible() ? ring->widget() : nullptr;
}

}  // namespace tovrex
