#pragma once
// Fakes and helpers for the tests of the main and output-folder windows: a
// program context over a temporary folder, message boxes answered from a
// script after the real QMessageBox has been built, a counting beep, and the
// serial port and transfer window as stand-ins.

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "support/fake_serial_port.h"
#include "support/manual_clock.h"
#include "support/temp_folder.h"
#include "ui/common/beep.h"
#include "ui/common/layout_unit.h"
#include "ui/common/message_box_sink.h"
#include "ui/main/camera_port.h"
#include "ui/main/program_context.h"
#include "ui/main/transfer_opener.h"

namespace tovrex::testing {

// What a shown box looked like.
struct ShownBox {
  std::string title;
  std::string text;  // as displayed: line breaks "\n"
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

class BoxRecorder {
 public:
  explicit BoxRecorder(QtMessageSink& sink);
  // The buttons pressed for the next boxes; the box's default when none is left.
  void Queue(QMessageBox::StandardButton button) { answers_.push_back(button); }
  const std::vector<ShownBox>& Boxes() const { return boxes_; }
  void Clear() { boxes_.clear(); }

 private:
  std::vector<ShownBox> boxes_;
  std::deque<QMessageBox::StandardButton> answers_;
};

class CountingBeeper final : public Beeper {
 public:
  void Beep() override { ++beeps; }
  int beeps = 0;
};

// The main window's port over a fake serial line: the opening goes through
// the program's own rules and messages, the line opens as `result` says.
class FakeCameraPort final : public CameraPort {
 public:
  explicit FakeCameraPort(MessageSink& messages) : messages_(messages) {}

  PortOpening OpenCameraPort(const CopyRequest& request) override {
    openedWith.push_back({request.portNumber, request.speedIndex});
    if (onOpen) onOpen();
    PortOpenResult outcome;
    if (result == PortOpening::NotOpen) {
      outcome.failure = PortOpenFailure::Status;
      outcome.device = "/dev/ttyUSB9";
      outcome.reason = "not a terminal (Inappropriate ioctl for device)";
    }
    if (result == PortOpening::Ending) {
      outcome.failure = PortOpenFailure::Raised;
      outcome.code = 2;
    }
    line_.SetOpenResult(outcome);
    const PortOpening opening = OpenPortForCopy(request, line_, link_, messages_,
                                                [this](const PortOpenResult&) { ++programEnds; });
    if (opening == PortOpening::Open) ++initSequences;
    line_.Close();
    return opening;
  }

  PortOpening result = PortOpening::Open;
  std::function<void()> onOpen;
  std::vector<std::pair<int, int>> openedWith;
  int initSequences = 0;  // openings that rewound the sequence
  int programEnds = 0;

 private:
  MessageSink& messages_;
  ManualClock clock_;
  FakeSerialPort line_{clock_};
  NoEventPump pump_;
  CameraLink link_{line_, pump_, clock_};
};

class FakeTransferOpener final : public TransferOpener {
 public:
  int OpenTransferWindow(CopyMode mode, TransferHost& host) override {
    modes.push_back(mode);
    htmlOutput.push_back(host.HtmlOutputOn());
    if (whileLoading) whileLoading();
    return failure;
  }
  int failure = 0;
  // Runs inside the opening, as events during the window's load step do.
  std::function<void()> whileLoading;
  std::vector<CopyMode> modes;
  std::vector<bool> htmlOutput;
};

// A program context whose program folder is a fresh temporary folder, with a
// fixed layout unit and recorded program ends.
class WindowTestContext {
 public:
  WindowTestContext();

  ProgramContext context;
  QtMessageSink sink;
  BoxRecorder boxes{sink};
  CountingBeeper beeper;
  std::vector<int> programEnds;  // exit codes

  const std::string& Folder() const { return folder_; }  // ends in "/"
  std::string ReadSettingsFile() const;

 private:
  TempFolder dir_{""};  // short: the main window shows it in full
  std::string folder_;
};

// A rectangle of a layout table, to a millionth of a twip.
void ExpectTwips(const TwipRect& actual, const TwipRect& expected);

// A child of `window` by its objectName; fails the test when it is missing.
template <typename T>
T* Child(QWidget& window, const char* name) {
  T* child = window.findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) ADD_FAILURE() << "no control " << name;
  return child;
}

// Clicks a control as the user does.
void ClickOn(QWidget* widget);

// Shows a window and waits until it is exposed and active.
void ShowAndActivate(QWidget& window);

}  // namespace tovrex::testing
