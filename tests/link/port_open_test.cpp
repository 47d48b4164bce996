#include "link/port_open.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "common/debug_output.h"
#include "common/texts.h"
#include "support/fake_serial_port.h"
#include "support/manual_clock.h"
#include "support/scripted_messages.h"

namespace tovrex {
namespace {

class PortOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDebugSink([this](std::string_view t) { debug += t; });
  }
  void TearDown() override { SetDebugSink({}); }

  int Open(int portNumber, int speedIndex, const PortOpenOptions& options = {}) {
    return OpenCameraPort(
        port, portNumber, speedIndex, messages, [this](const PortOpenResult& r) { ended = r; },
        options);
  }

  testing::ManualClock clock;
  testing::FakeSerialPort port{clock};
  testing::ScriptedMessages messages;
  std::optional<PortOpenResult> ended;
  std::string debug;
};

struct SpeedCase {
  int speedIndex;
  const char* settings;
};

void PrintTo(const SpeedCase& c, std::ostream* os) { *os << "speed index " << c.speedIndex; }

class PortSpeed : public PortOpenTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(PortSpeed, SettingsStringComesFromTheSpeedIndex) {
  EXPECT_EQ(PortSettingsString(GetParam().speedIndex), GetParam().settings);
  EXPECT_EQ(Open(1, GetParam().speedIndex, {"/dev/camera", 1}), 1);
  ASSERT_EQ(port.AppliedSettings().size(), 1u);
  EXPECT_EQ(port.AppliedSettings()[0], GetParam().settings);
}

INSTANTIATE_TEST_SUITE_P(Link, PortSpeed,
                         ::testing::Values(SpeedCase{0, "9600,N,8,1"}, SpeedCase{1, "19200,N,8,1"},
                                           SpeedCase{2, "38400,N,8,1"}, SpeedCase{3, "38400,N,8,1"},
                                           SpeedCase{-1, "38400,N,8,1"}));

TEST_F(PortOpenTest, SuccessLeavesThePortOpen) {
  EXPECT_EQ(Open(2, 2, {"/dev/camera", 1}), 1);
  EXPECT_TRUE(port.IsOpen());
  EXPECT_EQ(port.Device(), "/dev/camera");
  EXPECT_EQ(port.CloseCalls(), 0);
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_FALSE(ended);
  EXPECT_NE(debug.find("Open! Com2\n"), std::string::npos);
  EXPECT_NE(debug.find("-----Port Open OK!\n"), std::string::npos);
}

TEST_F(PortOpenTest, PortNumberChoosesTheDevice) {
  ::setenv("TOVREX_COM4", "/dev/pts/77", 1);
  EXPECT_EQ(Open(4, 0), 1);
  ::unsetenv("TOVREX_COM4");
  EXPECT_EQ(port.Device(), "/dev/pts/77");
}

TEST_F(PortOpenTest, FailureReportedAsStatusClosesAndReturnsZero) {
  PortOpenResult status;
  status.failure = PortOpenFailure::Status;
  status.code = 7;
  port.SetOpenResult(status);
  EXPECT_EQ(Open(1, 2, {"/dev/camera", 1}), 0);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.CloseCalls(), 1);
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_FALSE(ended);
  EXPECT_NE(debug.find("-----Port Open NG\n"), std::string::npos);
}

struct RaisedCase {
  const char* name;
  int code;
  bool permissionDenied;
  int uiLanguage;
  const char* text;
};

void PrintTo(const RaisedCase& c, std::ostream* os) { *os << c.name; }

class PortRaised : public PortOpenTest, public ::testing::WithParamInterface<RaisedCase> {};

TEST_P(PortRaised, ShowsTheOpenErrorAndEndsTheProgram) {
  PortOpenResult raised;
  raised.failure = PortOpenFailure::Raised;
  raised.code = GetParam().code;
  raised.permissionDenied = GetParam().permissionDenied;
  port.SetOpenResult(raised);

  EXPECT_EQ(Open(3, 2, {"/dev/ttyUSB0", GetParam().uiLanguage}), 0);
  ASSERT_EQ(messages.Shown().size(), 1u);
  const MessageRequest& box = messages.Shown()[0];
  EXPECT_EQ(box.text, GetParam().text);
  EXPECT_EQ(box.title, "TOVREX");
  EXPECT_EQ(box.icon, MessageIcon::Stop);
  EXPECT_EQ(box.buttons, MessageButtons::Ok);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->code, GetParam().code);
  EXPECT_NE(debug.find("opnerr=" + std::to_string(GetParam().code)), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Link, PortRaised,
    ::testing::Values(RaisedCase{"Missing", 1, false, 1, "PORT Open Error (1)"},
                      RaisedCase{"InUse", 2, false, 0, "PORT Open Error (2)"},
                      RaisedCase{
                          "NoPermissionEnglish", 2, true, 1,
                          "PORT Open Error (2)\r\nNo permission to open the port. Join the dialout "
                          "group, then log in again: /dev/ttyUSB0"},
                      RaisedCase{"NoPermissionJapanese", 2, true, 0,
                                 "PORT Open Error (2)\r\nポートを開く権限がありません。dialout "
                                 "グループに入ってから、ログインし直してください: /dev/ttyUSB0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrex
