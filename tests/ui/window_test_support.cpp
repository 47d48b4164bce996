/*
 * Sets up the surroundings for window tests and drives the windows as a user would. The program
 * context is pointed at a temporary folder, and its message sink passes boxes to the recorder,
 * which notes them and picks the button. Tests then click through ClickOn and read back the boxes
 * and the settings file.
 */
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <sstream>

namespace tovrex::testing {

BoxRecorder::BoxRecorder(QtMessageSink& sink) {
  // The lambda holds this, so the recorder must not move or go away while the sink can still show
  // a box.
  sink.SetAnswerer([this](QMessageBox& box) {
    ShownBox shown;
    shown.title = box.windowTitle().toStdString();
    shown.text = box.text().toStdString();
    shown.icon = box.icon();
    shown.buttons = box.standardButtons();
    boxes_.push_back(shown);
    if (!answers_.empty()) {
      const QMessageBox::StandardButton button = answers_.front();
      answers_.pop_front();
      return button;
    }
    return box.defaultButton() != nullptr ? box.standardButton(box.defaultButton())
                                          : QMessageBox::Ok;
  });
}

WindowTestContext::WindowTestContext() : context(sink, beeper) {
  folder_ = dir_.String() + "/";
  context.programFolder = folder_;
  context.settingsFile = folder_ + "TOVREX.INI";
  context.defaultOutputFolder = folder_;
  context.settings.OutputFolder = folder_;
  // Fixed numbers, so that layout results do not depend on the font or screen of the machine.
  context.unit.CharWidth = 105;
  context.unit.CharHeight = 240;
  context.unit.twipsPerPixelX = 15;
  context.unit.twipsPerPixelY = 15;
  context.endProgram = [this](int code) { programEnds.push_back(code); };
  // The captions are compared as text: whether this machine could draw the
  // Japanese ones is no matter here (a test that needs it says otherwise).
  context.japaneseFont = [] { return true; };
}

std::string WindowTestContext::ReadSettingsFile() const {
  // Binary mode keeps the line ends as written. A file that cannot be opened reads as an empty
  // string.
  std::ifstream in(context.settingsFile, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void ExpectTwips(const TwipRect& actual, const TwipRect& expected) {
  constexpr double kTolerance = 1e-6;
  EXPECT_NEAR(actual.left, expected.left, kTolerance);
  EXPECT_NEAR(actual.top, expected.top, kTolerance);
  EXPECT_NEAR(actual.width, expected.width, kTolerance);
  EXPECT_NEAR(actual.height, expected.height, kTolerance);
}

void ClickOn(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  // Near the left edge: an option or check box takes clicks on its mark and text only.
  const QPoint at(std::min(8, widget->width() / 2), widget->height() / 2);
  // A widget of 100 by 20 pixels is clicked at (8, 10), one only 10 wide at x = 5.
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

void ShowAndActivate(QWidget& window) {
  window.show();
  window.raise();
  window.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}

}  // namespace tovrex::testing
