#pragma once
// The transfer window's adapter (and its copy session) against a scripted
// camera on a fake port, with a recording view, scripted message boxes and a
// folder of its own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/counting_event_pump.h"
#include "support/fake_camera.h"
#include "support/fake_serial_port.h"
#include "support/manual_clock.h"
#include "support/recording_session.h"
#include "support/recording_transfer_view.h"
#include "support/scripted_messages.h"
#include "support/temp_folder.h"
#include "ui/transfer/transfer_window_adapter.h"

namespace tovrex::testing {

class TransferFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = temp.Path();
    settings.OutputFolder = folder.string();
    settings.UiLanguage = 1;
    settings.JpegOutput = PictureFormat::Jpeg;
    clock.SetDateTime({1997, 5, 23, 14, 7, 41});
    port.Open();
  }
  void TearDown() override { model.reset(); }

  // Pictures 1, 2, ... with these camera file sizes.
  void AddPictures(const std::vector<std::int32_t>& sizes) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      camera.AddPicture(static_cast<int>(i + 1),
                        MakeCameraFile(sizes[i], static_cast<std::uint8_t>(i + 1)));
    }
  }

  TransferWindowAdapter& Make(int copyMode, bool html = false) {
    SessionSetup setup;
    setup.mode = copyMode == 0 ? CopyMode::Full : CopyMode::Selective;
    setup.htmlOutput = html;
    setup.gallery = gallery;
    setup.programFolder = folder.string();
    if (!realFreeSpace) {
      setup.freeSpace = [this](const std::string&) {
        if (freeSpaceUnknown) return std::optional<FreeSpace>();
        return std::optional<FreeSpace>(
            FreeSpace{freeSpaceNow ? freeSpaceNow() : freeSpace, freeSpaceBlock});
      };
    }
    if (reconnect) setup.reconnect = *reconnect;
    model = std::make_unique<TransferWindowAdapter>(link, table, settings, setup, view, messages,
                                                    clock, &events);
    return *model;
  }

  // A selective window after its load and first activation.
  TransferWindowAdapter& Selective(const std::vector<std::int32_t>& sizes, bool html = false) {
    AddPictures(sizes);
    TransferWindowAdapter& m = Make(1, html);
    m.Load();
    m.Activated();
    return m;
  }

  // A full copy of every picture into the folder, in a window of its own;
  // then a fresh view and messages, the port open again for the next window.
  void CopyEverythingOnce(const std::vector<std::int32_t>& sizes) {
    AddPictures(sizes);
    TransferWindowAdapter& first = Make(0);
    first.Load();
    first.Activated();
    first.TimerTick();
    ASSERT_TRUE(first.Closed());
    model.reset();
    messages.Clear();
    view = testing::RecordingView{};
    port.Open();
  }

  std::vector<std::string> CommandsSince(std::size_t mark) const {
    return camera.CommandsFrom(mark);
  }
  int CountIn(const std::vector<std::string>& commands, const std::string& name) const {
    return static_cast<int>(std::count(commands.begin(), commands.end(), name));
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      names.push_back(e.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  ManualClock clock;
  FakeSerialPort port{clock};
  FakeCamera camera{port};
  CountingEventPump pump;
  ScriptedMessages messages;
  CameraLink link{port, pump, clock};
  PictureTable table;
  Settings settings;
  RecordingView view;
  RecordingSession events;
  std::int64_t freeSpace = 10'000'000;
  std::int64_t freeSpaceBlock = 1;
  bool freeSpaceUnknown = false;               // the free space cannot be learned
  std::function<std::int64_t()> freeSpaceNow;  // overrides freeSpace when set
  bool realFreeSpace = false;                  // the volume of the output folder instead of both
  bool gallery = false;                        // each run ends by building the gallery
  std::optional<ReconnectSetup> reconnect;     // what a lost line does; the session's default
  TempFolder temp;
  std::filesystem::path folder;
  std::unique_ptr<TransferWindowAdapter> model;
};

}  // namespace tovrex::testing
