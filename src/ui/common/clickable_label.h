#pragma once
// A label (or picture) that takes clicks, and can carry a corner mark. One
// that takes the focus is pressed by Space, Return and Enter too.

#include <QLabel>

namespace tovrex {

class ClickableLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

  // A dark triangle in the top right corner, over whatever the label shows.
  void SetMarked(bool marked);
  bool Marked() const { return marked_; }

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool pressed_ = false;
  bool marked_ = false;
};

}  // namespace tovrex
