/*
 * Drives a transfer window model against an emulator process over a real terminal port and keeps
 * what a test wants to look at. A test adjusts settings if it needs to, calls Start to launch the
 * emulator and open the port, then Make or FullCopy to run the model; Start must come first,
 * because the model talks through link and link through port. While the model runs, the pump and
 * the byte events call back into the fixture, which records the file names and passes control on
 * to the hooks a test has set.
 */
#pragma once
// The transfer window's adapter and its copy session with the real serial
// adapter against camera-emulator on a pseudo-terminal: what the window
// does, minus the drawing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt_event_pump.h"
#include "platform/terminal_serial_port.h"
#include "support/counting_event_pump.h"
#include "support/emulator_process.h"
#include "support/recording_session.h"
#include "support/recording_transfer_view.h"
#include "support/scripted_messages.h"
#include "support/temp_folder.h"
#include "ui/transfer/transfer_window_adapter.h"

namespace tovrex::integration {

namespace fs = std::filesystem;

// A path that cannot be opened gives empty Bytes rather than an error, because the stream iterator
// is then at its end from the start.
inline Bytes ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class EmulatorTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureCoreApplication();
    folder = temp.Path();
    fs::create_directories(folder / "out");
    fs::create_directories(folder / "dump");
    settings.OutputFolder = (folder / "out").string();
    settings.UiLanguage = 1;
    settings.JpegOutput = PictureFormat::Jpeg;
    // The lambda looks up onLinkPump at each call, so a test may set or clear the hook in the
    // middle of a run. Qt's pending events are handled before the hook is called.
    pump.OnPump([this](int n) {
      qtPump.ProcessEvents();
      if (onLinkPump) onLinkPump(n);
    });
    // The name is taken at each byte report, so a cell that never reported bytes has no entry in
    // names. It is stored before onProgress runs, so the hook can already use it.
    events.onBytes = [this](int cell, std::int64_t received) {
      names[cell] = model->OutputFileName();
      if (onProgress) onProgress(cell, received);
    };
  }
  // The model goes first, as it was built on link, and the port is closed before the emulator at
  // its other end is released. A finished run may have closed the port already, hence the check.
  void TearDown() override {
    model.reset();
    if (port.IsOpen()) port.Close();
    emulator.reset();
  }

  // Starts the emulator (its camera files are dumped for comparison) and
  // opens the port on it.
  void Start(std::vector<std::string> arguments) {
    arguments.push_back("--dump");
    arguments.push_back((folder / "dump").string());
    emulator = std::make_unique<EmulatorProcess>(arguments);
    port.SetDevice(emulator->Device());
    port.ApplySettings(LineSettings{38400});
    // ASSERT_EQ needs a function returning void, so Start cannot hand back a result. If the port
    // does not open, InitSequence is not reached.
    ASSERT_EQ(port.Open().failure, PortOpenFailure::None);
    link.InitSequence();
  }

  // Mode 0 is a full copy, any other value a selective one. The reference stays valid until the
  // next Make or TearDown, since the fixture owns the model.
  TransferWindowAdapter& Make(int copyMode, bool html = false) {
    SessionSetup setup;
    setup.mode = copyMode == 0 ? CopyMode::Full : CopyMode::Selective;
    setup.htmlOutput = html;
    setup.programFolder = folder.string();
    model = std::make_unique<TransferWindowAdapter>(link, table, settings, setup, view, messages,
                                                    clock, &events);
    return *model;
  }

  // A full copy as the window runs it: load, activation, the timer's tick.
  TransferWindowAdapter& FullCopy(bool html = false) {
    TransferWindowAdapter& m = Make(0, html);
    m.Load();
    m.Activated();
    m.TimerTick();
    return m;
  }

  std::vector<std::string> OutputFiles() const {
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(settings.OutputFolder)) {
      files.push_back(e.path().filename());
    }
    // A directory iterator promises no order, so the names are sorted to let tests compare by
    // position.
    std::sort(files.begin(), files.end());
    return files;
  }
  // The number is padded to five digits: 7 reads PSN00007.PMP from the dump folder.
  Bytes CameraFile(int number) const {
    char name[32];
    std::snprintf(name, sizeof name, "PSN%05d.PMP", number);
    return ReadWholeFile(folder / "dump" / name);
  }

  testing::TempFolder temp;
  fs::path folder;
  std::unique_ptr<EmulatorProcess> emulator;
  TerminalSerialPort port;
  QtEventPump qtPump;
  testing::CountingEventPump pump;
  SystemClock clock;
  // Must stay below port, pump and clock: members are initialised in the order they are declared,
  // and this one is built from those three.
  CameraLink link{port, pump, clock};
  PictureTable table;
  Settings settings;
  testing::RecordingView view;
  testing::RecordingSession events;
  testing::ScriptedMessages messages;
  std::unique_ptr<TransferWindowAdapter> model;
  std::map<int, std::string> names;  // cell -> file written for it
  std::function<void(int)> onLinkPump;
  std::function<void(int, std::int64_t)> onProgress;
};

}  // namespace tovrex::integration
