// The load step of the main window: first start, the second copy, and a
// settings file that cannot be written.

#include "ui/main/start_up.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <memory>

#include "settings/settings_file.h"
#include "support/read_only_folder.h"
#include "support/temp_folder.h"
#include "ui/main/folder_windows.h"
#include "window_test_support.h"

namespace tovrex {
namespace {

using testing::Child;

// Runs the main window's start-up against a temporary folder and checks its outcome, the message
// boxes shown and the settings file left behind. Each test prepares the shared context, calls Run
// with a location, then reads the window's widgets by object name and the boxes recorded in the
// context. The derived fixture moves the settings file into a read-only folder, so that writing it
// fails and the answers queued beforehand steer what follows. Answers must be queued before Run,
// which returns once start-up has reached its outcome.
class StartUp : public ::testing::Test {
 protected:
  StartUp() : lock(lockDir / "tovrex.lock") {}

  SettingsLocation Location() const { return {t.Folder(), t.Folder() + "TOVREX.INI", t.Folder()}; }
  StartUpOutcome Run(const SettingsLocation& at) { return RunStartUp(window, t.context, lock, at); }

  testing::WindowTestContext t;
  // Declared before the lock, whose path the constructor builds from this folder.
  testing::TempFolder lockDir{"instance"};
  InstanceLock lock;
  testing::FakeCameraPort port{t.context.messages};
  testing::FakeTransferOpener transfer;
  FolderWindows folders{t.context};
  // Declared last because it is built from the members above, so it is also destroyed before them.
  CommDemo window{t.context, port, transfer, folders};
};

TEST_F(StartUp, FirstStartWithoutSettingsFile) {
  // With no folder set, start-up has to fill one in; the label and the saved file are both checked
  // for it below.
  t.context.settings.OutputFolder.clear();
  ASSERT_EQ(Run(Location()), StartUpOutcome::Shown);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), "KORVEL V0.80");
  EXPECT_GT(t.context.unit.CharWidth, 0);
  EXPECT_GT(t.context.unit.CharHeight, t.context.unit.CharWidth);
  EXPECT_EQ(Child<QComboBox>(window, "cmbPort")->currentText(), "COM 1");
  EXPECT_EQ(Child<QComboBox>(window, "cmbBaudRate")->currentText(), " 38400 bps");
  EXPECT_TRUE(Child<QRadioButton>(window, "optJPEG")->isChecked());
  EXPECT_TRUE(Child<QCheckBox>(window, "chkHTML")->isEnabled());
  EXPECT_TRUE(Child<QCheckBox>(window, "chkHTML")->isChecked());
  EXPECT_EQ(Child<QPushButton>(window, "cmdSelCopy")->text(), "Select and Copy");
  EXPECT_EQ(Child<QLabel>(window, "lblFileDir")->text().toStdString(), t.Folder());
  Settings expected;
  expected.OutputFolder = t.Folder();
  // The whole file is compared, so a change to any default that is written shows up here.
  EXPECT_EQ(t.ReadSettingsFile(), FormatSettingsFile(expected));  // left 780, top 6675
  EXPECT_TRUE(t.boxes.Boxes().empty());
}

TEST_F(StartUp, SecondCopyShowsE00AndTouchesNoSettings) {
  // A second lock object on the same path plays the copy already running.
  InstanceLock first(lock.Path());
  ASSERT_EQ(first.TryAcquire(), InstanceLockStatus::Acquired);
  EXPECT_EQ(Run(Location()), StartUpOutcome::SecondCopy);
  ASSERT_EQ(t.boxes.Boxes().size(), 1u);
  const testing::ShownBox& box = t.boxes.Boxes()[0];
  EXPECT_EQ(box.title, "KORVEL");
  EXPECT_EQ(box.icon, QMessageBox::Warning);
  EXPECT_EQ(box.buttons, QMessageBox::Ok);
  EXPECT_EQ(box.text,
            "**E00** \nTOVREX.EXE already started.\n"
            "すでに起動しています。複数の起動はできません。");
  EXPECT_FALSE(std::filesystem::exists(t.Folder() + "TOVREX.INI"));
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(first.TryAcquire() == InstanceLockStatus::Acquired);  // still held by the first
}

class StartUpUnwritable : public StartUp {
 protected:
  // A skip here also keeps the test body from running, since without a write failure no box would
  // appear.
  void SetUp() override {
    if (!settingsFolder.Lock()) GTEST_SKIP() << settingsFolder.Reason();
  }
  // Hides the base version, which is not virtual; the tests pass the result to Run themselves, so
  // this one is used.
  SettingsLocation Location() const {
    return {t.Folder(), settingsFolder.Path() + "/TOVREX.INI", t.Folder()};
  }
  testing::ReadOnlyFolder settingsFolder;
};

TEST_F(StartUpUnwritable, OkOnTheFileErrorGoesOnAndTheWindowIsLaidOut) {
  ASSERT_EQ(Run(Location()), StartUpOutcome::Shown);
  ASSERT_EQ(t.boxes.Boxes().size(), 1u);
  EXPECT_EQ(t.boxes.Boxes()[0].title, "File Error");
  EXPECT_EQ(t.boxes.Boxes()[0].text, "File Error [70]");
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(Child<QPushButton>(window, "cmdReadDSC")->isHidden());
  EXPECT_EQ(Child<QPushButton>(window, "cmdEnd")->text(), "Exit");
}

// The folder stays read-only, so both retries fail again: Retry, Retry, Ok makes three boxes.
TEST_F(StartUpUnwritable, RetryAttemptsTheFailedStepAgain) {
  t.boxes.Queue(QMessageBox::Retry);
  t.boxes.Queue(QMessageBox::Retry);
  t.boxes.Queue(QMessageBox::Ok);
  ASSERT_EQ(Run(Location()), StartUpOutcome::Shown);
  EXPECT_EQ(t.boxes.Boxes().size(), 3u);
}

TEST_F(StartUpUnwritable, AnUnknownAnswerEndsTheProgram) {
  // NoButton is neither Ok nor Retry, so start-up ends before the window is shown.
  t.boxes.Queue(QMessageBox::NoButton);
  EXPECT_EQ(Run(Location()), StartUpOutcome::EndRequested);
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace tovrex
