#pragma once
// A label (or picture) that takes clicks, and can carry a corner mark.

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
  void paintEvent(QPaintEvent* event) override;

 private:
  bool pressed_ = false;
  bool marked_ = false;
};

}  // namespace tovrex
