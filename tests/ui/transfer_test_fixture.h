#pragma once
// The transfer window run for real: the main window CommDemo with the real
// serial port on COM 1, the real transfer window opener, the output-folder
// windows, and camera-emulator on a pseudo-terminal as the camera. Tests
// click controls by name and read the emulator's frame log.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/emulator_process.h"
#include "transfer/cell.h"
#include "ui/main/camera_port.h"
#include "ui/main/comm_demo.h"
#include "ui/main/folder_windows.h"
#include "ui/transfer/frm_jusin.h"
#include "ui/transfer/qt_transfer_opener.h"
#include "window_test_support.h"

namespace tovrex::testing {

namespace fs = std::filesystem;

// A cell as drawn: its colour attribute and whether it is filled with it.
struct CellLook {
  CellColour colour = CellColour::Grey;
  bool filled = true;
  bool operator==(const CellLook&) const = default;
};
void PrintTo(const CellLook& look, std::ostream* out);

inline constexpr CellLook kGreyFilled{CellColour::Grey, true};
inline constexpr CellLook kCyanFilled{CellColour::Cyan, true};
inline constexpr CellLook kRedFilled{CellColour::Red, true};

// The two command bytes of a host frame from the log ("02 0B"), "85" for the
// reset frame.
std::string CommandOf(const std::string& frame);
// The picture numbers of the picture files opened (OpenFile), in order.
std::vector<int> PicturesOpened(const std::vector<std::string>& frames);

class TransferWindowTest : public ::testing::Test {
 protected:
  TransferWindowTest();
  ~TransferWindowTest() override;

  // Starts the emulator with `arguments` (its camera files dumped beside the
  // output folder), makes it COM 1 and shows the main window.
  void StartCamera(std::vector<std::string> arguments);
  // Lays out and shows the main window (StartCamera does it too).
  void ShowMain();
  // Clicks a control of the main window.
  void ClickMain(const char* name);

  FrmJusin* Window() const { return opener.Current(); }
  // A control of the transfer window by name; fails the test when missing.
  template <typename T>
  T* Control(const char* name) const {
    FrmJusin* w = Window();
    if (w == nullptr) {
      ADD_FAILURE() << "no transfer window";
      return nullptr;
    }
    return Child<T>(*w, name);
  }
  QLabel* Cell(int k) const;
  CellLook LookOf(int k) const;
  // Clicks a control of the transfer window.
  void Click(const char* name);
  void ClickCell(int k);

  // Waits until the transfer window has been destroyed.
  bool WaitUntilClosed(std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // Runs `step` every few milliseconds while the test waits or a handler
  // lets events run; an empty function stops it.
  void EveryFewMilliseconds(std::function<void()> step);

  std::vector<std::string> OutputFiles() const;
  std::vector<std::string> BoxTexts() const;
  std::vector<std::string> HostCommands() const;
  std::uint64_t OutputBytes() const;

  WindowTestContext test;
  ProgramContext& context = test.context;
  fs::path outFolder;
  fs::path dumpFolder;
  std::unique_ptr<EmulatorProcess> emulator;
  SerialCameraPort port{context};
  QtTransferOpener opener{port.Link()};
  FolderWindows folders{context};
  std::unique_ptr<CommDemo> main;

 private:
  QTimer ticker_;
  std::function<void()> step_;
};

}  // namespace tovrex::testing
