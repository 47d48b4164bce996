#pragma once
// A copy session as its front ends drive it, against a scripted camera on a
// fake port: the link over the port, the picture table, the settings, the
// events and boxes recorded, and an output folder of the test's own that is
// also the program folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "support/counting_event_pump.h"
#include "support/fake_camera.h"
#include "support/fake_serial_port.h"
#include "support/manual_clock.h"
#include "support/recording_session.h"
#include "support/scripted_messages.h"
#include "support/temp_folder.h"
#include "transfer/copy_session.h"

namespace tovrex::testing {

class SessionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = temp.Path();
    settings.OutputFolder = folder.string();
    clock.SetDateTime({1997, 5, 23, 14, 7, 41});
    port.Open();
  }
  void TearDown() override { session.reset(); }

  // A session of `mode` with the program folder and plenty of free space.
  SessionSetup SetupOf(CopyMode mode) const {
    SessionSetup setup;
    setup.mode = mode;
    setup.programFolder = folder.string();
    setup.freeSpace = [](const std::string&) {
      return std::optional<FreeSpace>(FreeSpace{10'000'000, 1});
    };
    return setup;
  }
  // The session of `setup`, which the test drives from here.
  CopySession& Start(const SessionSetup& setup) {
    session =
        std::make_unique<CopySession>(link, table, settings, setup, events, messages, clock, pump);
    return *session;
  }

  ManualClock clock;
  FakeSerialPort port{clock};
  FakeCamera camera{port};
  CountingEventPump pump;
  ScriptedMessages messages;
  CameraLink link{port, pump, clock};
  PictureTable table;
  Settings settings;
  RecordingSession events;
  TempFolder temp{"session"};
  std::filesystem::path folder;
  std::unique_ptr<CopySession> session;
};

}  // namespace tovrex::testing
