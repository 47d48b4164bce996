/*
 * Turns a MessageRequest into a QMessageBox and the pressed button back into a MessageAnswer. Show
 * and Notify both build their box with Fill, then hand it to the answerer if one is set, which
 * replaces the user before the box is displayed. Without one, Show blocks in a modal loop until a
 * button is pressed, while Notify shows a separate window and returns at once with no answer.
 * ScriptedAnswerer makes such an answerer from a list of button names.
 */
#include "ui/common/message_box_sink.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QWindow>
#include <cstdio>
#include <memory>

#include "ui/common/accessibility.h"

namespace tovrex {
namespace {

QMessageBox::Icon IconOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Exclamation:
      return QMessageBox::Warning;
    case MessageIcon::Stop:
      return QMessageBox::Critical;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// An unknown name gives NoButton, which ScriptedAnswerer takes as a call for the default button.
QMessageBox::StandardButton ButtonNamed(const std::string& name) {
  if (name == "ok") return QMessageBox::Ok;
  if (name == "cancel") return QMessageBox::Cancel;
  if (name == "retry") return QMessageBox::Retry;
  if (name == "ignore") return QMessageBox::Ignore;
  if (name == "abort") return QMessageBox::Abort;
  return QMessageBox::NoButton;
}

QMessageBox::StandardButton DefaultButtonOf(const QMessageBox& box) {
  if (box.defaultButton() != nullptr) return box.standardButton(box.defaultButton());
  const QList<QAbstractButton*> buttons = box.buttons();
  return buttons.isEmpty() ? QMessageBox::NoButton : box.standardButton(buttons.front());
}

// Window managers size the title bar to the box; a box as narrow as a short
// text ("Finished!") gets its title cut to "T...". The box is made wide
// enough for its title, the title bar's buttons and its icon.
void WidenForTitle(QMessageBox& box) {
  const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
  // Four title bar heights stand for the icon and buttons: at 24 pixels each, 96 are added to the
  // title's width.
  const int buttons = 4 * box.style()->pixelMetric(QStyle::PM_TitleBarHeight);
  const int width = metrics.horizontalAdvance(box.windowTitle()) + buttons;
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    // An empty row across all columns forces the width without adding height of its own; the grid
    // owns the spacer.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
}

}  // namespace

MessageAnswer AnswerOf(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Ok:
      return MessageAnswer::Ok;
    case QMessageBox::Cancel:
      return MessageAnswer::Cancel;
    case QMessageBox::Retry:
      return MessageAnswer::Retry;
    case QMessageBox::Ignore:
      return MessageAnswer::Ignore;
    case QMessageBox::Abort:
      return MessageAnswer::Abort;
    default:
      return MessageAnswer::Other;
  }
}

QString DisplayText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

namespace {

void Fill(QMessageBox& box, const MessageRequest& request) {
  box.setWindowTitle(QString::fromStdString(request.title));
  // Plain text keeps a "<" in a message or file name from being read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(DisplayText(request.text));
  box.setIcon(IconOf(request.icon));
  if (request.buttons == MessageButtons::RetryCancel) {
    box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Retry);
    // Escape, or closing the box by its title bar, counts as Cancel.
    box.setEscapeButton(QMessageBox::Cancel);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
  }
  // Comes last: it measures the title set above, and a later change of content may make the box
  // rebuild its grid without the spacer.
  WidenForTitle(box);
}

}  // namespace

MessageAnswer QtMessageSink::Show(const MessageRequest& request) {
  QMessageBox box(QApplication::activeWindow());
  Fill(box, request);
  // A run's finish message is read out even to a user busy elsewhere.
  if (request.icon == MessageIcon::Information) {
    Announce(box.parentWidget() != nullptr ? box.parentWidget() : &box, box.text());
  }
  if (answerer_) return AnswerOf(answerer_(box));
  box.exec();
  QAbstractButton* pressed = box.clickedButton();
  // With no clicked button the answer is Other, through the default case of AnswerOf.
  return AnswerOf(pressed != nullptr ? box.standardButton(pressed) : QMessageBox::NoButton);
}

namespace {

// The window a notice stands over: the active one, or the newest shown.
QWidget* WindowToStandOver() {
  QWidget* active = QApplication::activeWindow();
  if (active != nullptr && active->isVisible()) return active;
  QWidget* newest = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // Message boxes are passed over, so that a notice does not stand over another notice.
    if (w->isVisible() && qobject_cast<QMessageBox*>(w) == nullptr) newest = w;
  }
  return newest;
}

}  // namespace

void QtMessageSink::Notify(const MessageRequest& request) {
  // A window of its own: it outlives a transfer window that closes meanwhile,
  // and stays above the window it was shown over.
  auto* box = new QMessageBox();
  box->setObjectName(QStringLiteral("notice"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->setWindowModality(Qt::NonModal);
  Fill(*box, request);
  if (answerer_) {
    answerer_(*box);
    // This box was never shown, so no close will trigger WA_DeleteOnClose; it is deleted by hand.
    delete box;
    return;
  }
  if (QWidget* over = WindowToStandOver()) {
    // Forces the native window into being; before that windowHandle() is null and no transient
    // parent could be set.
    box->winId();
    if (box->windowHandle() != nullptr && over->windowHandle() != nullptr) {
      box->windowHandle()->setTransientParent(over->windowHandle());
    }
  }
  box->show();
  box->raise();
}

QtMessageSink::Answerer ScriptedAnswerer(std::vector<std::string> answers) {
  // Shared, because std::function may be copied: all copies advance through the same list.
  auto remaining = std::make_shared<std::vector<std::string>>(std::move(answers));
  auto next = std::make_shared<std::size_t>(0);
  return [remaining, next](QMessageBox& box) {
    std::fprintf(stderr, "%s|%s\n", box.windowTitle().toStdString().c_str(),
                 box.text().toStdString().c_str());
    std::fflush(stderr);
    if (*next < remaining->size()) {
      // The name is used up even when unknown: with "retry", "x" the first box gets Retry, the
      // second its default button.
      const QMessageBox::StandardButton button = ButtonNamed((*remaining)[(*next)++]);
      if (button != QMessageBox::NoButton) return button;
    }
    return DefaultButtonOf(box);
  };
}

}  // namespace tovrex
