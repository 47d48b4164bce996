/*
 * Checks which device and line settings OpenCameraPort picks and how each kind of failure comes
 * out of it. The opening itself goes to a fake port, while the fixture captures the message boxes,
 * the debug text and the result passed to the end callback. A test sets the outcome with
 * SetOpenResult before it calls Open, then reads what was captured. A Status failure returns 0
 * without a box and leaves the wording to PortStatusFailureMessage, while a Raised one shows a box
 * and calls the end callback. The permission tests use a real pseudo-terminal, because the hint
 * depends on the group and mode of an existing device.
 */
#include "link/port_open.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/debug_output.h"
#include "common/texts.h"
#include "support/fake_serial_port.h"
#include "support/manual_clock.h"
#include "support/scripted_messages.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

class PortOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink holds a pointer to this fixture, so TearDown must replace it before the fixture is
    // destroyed.
    SetDebugSink([this](std::string_view t) { debug += t; });
  }
  void TearDown() override { SetDebugSink({}); }

  // Stores the result that would end the program instead of ending it, so that a test can go on
  // and look at it. Returns what OpenCameraPort returns: 1 for an open port, 0 for a failure.
  int Open(int portNumber, int speedIndex, const PortOpenOptions& options = {}) {
    return OpenCameraPort(
        port, portNumber, speedIndex, messages, [this](const PortOpenResult& r) { ended = r; },
        options);
  }

  // Must be declared before the port, which is built with a reference to it.
  testing::ManualClock clock;
  testing::FakeSerialPort port{clock};
  testing::ScriptedMessages messages;
  // Stays empty until the end callback runs, so an empty value shows that the program was not
  // asked to end.
  std::optional<PortOpenResult> ended;
  std::string debug;
};

// A speed index and the line settings expected for it, as rate, parity, data bits and stop bits.
struct SpeedCase {
  int speedIndex;
  const char* settings;
};

// GoogleTest finds this by argument type and uses it to describe the parameter; otherwise it would
// print the raw bytes of the struct.
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << "speed index " << c.speedIndex; }

class PortSpeed : public PortOpenTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(PortSpeed, LineSettingsComeFromTheSpeedIndex) {
  // The mapping is checked by itself first, then through an opening, to see that the same text
  // reaches the port once.
  EXPECT_EQ(PortSettings(GetParam().speedIndex).Text(), GetParam().settings);
  EXPECT_EQ(Open(1, GetParam().speedIndex, {"/dev/camera", 1}), 1);
  ASSERT_EQ(port.AppliedSettings().size(), 1u);
  EXPECT_EQ(port.AppliedSettings()[0], GetParam().settings);
}

// Index 2 is 38400, and the values outside 0 to 2 tried here, 3 and -1, give 38400 as well instead
// of failing.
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
  // The debug text names the port by its number, Com2, even though the device came from the
  // options.
  EXPECT_NE(debug.find("Open! Com2\n"), std::string::npos);
  EXPECT_NE(debug.find("-----Port Open OK!\n"), std::string::npos);
}

// No options are given, so the device comes from the environment variable that carries the port
// number: 4 reads TOVREX_COM4.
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
  // The port is closed exactly once after the failure, while a successful opening makes no close
  // call.
  EXPECT_EQ(port.CloseCalls(), 1);
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_FALSE(ended);
  EXPECT_NE(debug.find("-----Port Open NG\n"), std::string::npos);
}

// One raised failure and the whole box text it must give. The name becomes part of the test name,
// so it must be unique and hold only letters, digits or underscores. Language 1 is English and 0
// is Japanese.
struct RaisedCase {
  const char* name;
  int code;
  bool permissionDenied;
  const char* reason;
  int uiLanguage;
  const char* text;
};

void PrintTo(const RaisedCase& c, std::ostream* os) { *os << c.name; }

class PortRaised : public PortOpenTest, public ::testing::WithParamInterface<RaisedCase> {};

// A device path that is nowhere, so that its group cannot be looked up.
constexpr const char* kGoneDevice = "/dev/tovrex-test-gone";

TEST_P(PortRaised, ShowsTheOpenErrorWithDeviceAndReasonAndEndsTheProgram) {
  PortOpenResult raised;
  raised.failure = PortOpenFailure::Raised;
  raised.code = GetParam().code;
  raised.permissionDenied = GetParam().permissionDenied;
  raised.device = kGoneDevice;
  raised.reason = GetParam().reason;
  port.SetOpenResult(raised);

  EXPECT_EQ(Open(3, 2, {kGoneDevice, GetParam().uiLanguage}), 0);
  // Stops the test here if there is no box, since the next line takes the first element.
  ASSERT_EQ(messages.Shown().size(), 1u);
  const MessageRequest& box = messages.Shown()[0];
  EXPECT_EQ(box.text, GetParam().text);
  EXPECT_EQ(box.title, "TOVREX");
  EXPECT_EQ(box.icon, MessageIcon::Stop);
  EXPECT_EQ(box.buttons, MessageButtons::Ok);
  // Has to be an assertion that stops the test, because the optional is dereferenced below.
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->code, GetParam().code);
  EXPECT_NE(debug.find("opnerr=" + std::to_string(GetParam().code)), std::string::npos);
}

// The flag and not the code brings the group hint: code 2 gives two lines for InUse, and a third
// one when permissionDenied is set. The reason is shown as it was reported in both languages; only
// the hint is translated.
INSTANTIATE_TEST_SUITE_P(
    Link, PortRaised,
    ::testing::Values(
        RaisedCase{"Missing", 1, false, "No such file or directory", 1,
                   "PORT Open Error (1)\r\n/dev/tovrex-test-gone: No such file or directory"},
        RaisedCase{"InUse", 2, false, "Device or resource busy", 0,
                   "PORT Open Error (2)\r\n/dev/tovrex-test-gone: Device or resource busy"},
        // A device gone before its group was looked at: the usual group.
        RaisedCase{"NoPermissionEnglish", 2, true, "Permission denied", 1,
                   "PORT Open Error (2)\r\n/dev/tovrex-test-gone: Permission denied\r\nNo "
                   "permission to open the port. Join the dialout group, then log in again: "
                   "/dev/tovrex-test-gone"},
        RaisedCase{"NoPermissionJapanese", 2, true, "Permission denied", 0,
                   "PORT Open Error (2)\r\n/dev/tovrex-test-gone: Permission denied\r\n"
                   "ポートを開く権限がありません。dialout "
                   "グループに入ってから、ログインし直してください: /dev/tovrex-test-gone"}),
    [](const auto& info) { return std::string(info.param.name); });

// Holders are pairs of process number and program name; the name may be empty, and so may the
// list.
struct InUseCase {
  const char* name;
  std::vector<PortHolder> holders;
  int uiLanguage;
  const char* text;
};

void PrintTo(const InUseCase& c, std::ostream* os) { *os << c.name; }

class PortInUse : public PortOpenTest, public ::testing::WithParamInterface<InUseCase> {};

TEST_P(PortInUse, SaysWhoHoldsThePortNotThatPermissionIsMissing) {
  PortOpenResult raised;
  raised.failure = PortOpenFailure::Raised;
  raised.code = kPortInUse;
  raised.inUse = true;
  raised.holders = GetParam().holders;
  raised.device = kGoneDevice;
  // This reason must not show up in the box: for a port in use, the text about the holders takes
  // its place.
  raised.reason = "locked by another program";
  port.SetOpenResult(raised);
  EXPECT_EQ(Open(1, 2, {kGoneDevice, GetParam().uiLanguage}), 0);
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].text, GetParam().text);
  EXPECT_EQ(messages.Shown()[0].icon, MessageIcon::Stop);
  ASSERT_TRUE(ended);
  EXPECT_TRUE(ended->inUse);
}

// Holders are joined by commas, and an empty name drops its brackets: {12, "minicom"} and {13, ""}
// become "process 12 (minicom), process 13". An empty list falls back to "another program".
INSTANTIATE_TEST_SUITE_P(
    Link, PortInUse,
    ::testing::Values(
        InUseCase{"OneProcess",
                  {{4242, "tovrex-cli"}},
                  1,
                  "PORT Open Error (3)\r\n/dev/tovrex-test-gone: in use by process 4242 "
                  "(tovrex-cli)"},
        InUseCase{"OneProcessJapanese",
                  {{4242, "tovrex-cli"}},
                  0,
                  "PORT Open Error (3)\r\n/dev/tovrex-test-gone: プロセス 4242 (tovrex-cli) "
                  "が使用中です"},
        InUseCase{"TwoProcessesOneWithoutAName",
                  {{12, "minicom"}, {13, ""}},
                  1,
                  "PORT Open Error (3)\r\n/dev/tovrex-test-gone: in use by process 12 "
                  "(minicom), process 13"},
        InUseCase{"NobodyNamed",
                  {},
                  1,
                  "PORT Open Error (3)\r\n/dev/tovrex-test-gone: in use by another program"},
        InUseCase{"NobodyNamedJapanese",
                  {},
                  0,
                  "PORT Open Error (3)\r\n/dev/tovrex-test-gone: ほかのプログラムが使用中です"}),
    [](const auto& info) { return std::string(info.param.name); });

// The language changes only the middle of the message; the device and the reason are appended as
// they are, and the code is not shown.
TEST_F(PortOpenTest, StatusFailureMessageNamesTheDeviceAndTheReason) {
  PortOpenResult status;
  status.failure = PortOpenFailure::Status;
  status.code = kPortNotALine;
  status.device = "/dev/null";
  status.reason = "not a terminal (Inappropriate ioctl for device)";
  EXPECT_EQ(PortStatusFailureMessage(status, 1),
            "**E01** \r\nCan't open communication port.\r\n/dev/null: not a terminal "
            "(Inappropriate ioctl for device)");
  EXPECT_EQ(PortStatusFailureMessage(status, 0),
            "**E01** \r\n他にポートを使用しているソフトが\r\n動いていると思われます。\r\n"
            "/dev/null: not a terminal (Inappropriate ioctl for device)");
  // What the opening reported reaches the caller.
  port.SetOpenResult(status);
  PortOpenResult outcome;
  // The end callback is left empty because a Status failure does not end the program; the details
  // come back through the last argument.
  EXPECT_EQ(OpenCameraPort(port, 1, 2, messages, {}, {"/dev/camera", 1}, &outcome), 0);
  EXPECT_EQ(outcome.reason, status.reason);
}

// With neither device nor reason in the result, the path tried is filled in, both in the box and
// in what the callback gets. No colon follows the path when the reason is empty.
TEST_F(PortOpenTest, RaisedFailureWithoutADeviceOfItsOwnNamesThePathTried) {
  PortOpenResult raised;
  raised.failure = PortOpenFailure::Raised;
  raised.code = 1;
  port.SetOpenResult(raised);
  EXPECT_EQ(Open(1, 2, {"tovrex-no-such-port", 1}), 0);
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].text, "PORT Open Error (1)\r\n/dev/tovrex-no-such-port");
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->device, "/dev/tovrex-no-such-port");
}

// A pseudo-terminal given to a group, standing for a serial port that the
// user may not open.
class PermissionHint : public PortOpenTest {
 protected:
  void SetUp() override {
    PortOpenTest::SetUp();
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process. The master stays open until TearDown, since the device path exists only as long as
    // it does.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      GTEST_SKIP() << "no pseudo-terminal";
    }
    // Copied into a string because ptsname returns a static buffer that a later call may
    // overwrite.
    device_ = ::ptsname(master_);
  }
  void TearDown() override {
    // TearDown runs even when SetUp skipped the test, so the master may never have been opened.
    if (master_ >= 0) ::close(master_);
    PortOpenTest::TearDown();
  }
  // Gives the device to `group` with `mode`; false when this user may not.
  bool GiveTo(gid_t group, mode_t mode) {
    // An owner of -1 leaves the owner as it is. An ordinary user can give a file only to a group
    // they belong to, so the callers skip the test when this fails.
    return ::chown(device_.c_str(), static_cast<uid_t>(-1), group) == 0 &&
           ::chmod(device_.c_str(), mode) == 0;
  }
  // Reports a denied permission for the real device, whatever the test user may do with it, and
  // returns the text of the last box, or an empty string if none was shown.
  std::string ShownFor() {
    PortOpenResult raised;
    raised.failure = PortOpenFailure::Raised;
    raised.code = 2;
    raised.permissionDenied = true;
    raised.device = device_;
    raised.reason = "Permission denied";
    port.SetOpenResult(raised);
    EXPECT_EQ(Open(1, 2, {device_, 1}), 0);
    return messages.Shown().empty() ? "" : messages.Shown().back().text;
  }

  int master_ = -1;
  std::string device_;
};

TEST_F(PermissionHint, NamesTheGroupThatOwnsTheDevice) {
  const group* other = ::getgrnam("nogroup");
  // Some systems give group 65534 another name, so the number is tried when the name is not found.
  if (other == nullptr) other = ::getgrgid(65534);
  // Mode 0660 lets the group read and write, so joining it would help and the hint should say so.
  if (other == nullptr || !GiveTo(other->gr_gid, 0660)) GTEST_SKIP() << "cannot change the group";
  const std::string text = ShownFor();
  EXPECT_NE(text.find(std::string("Join the ") + other->gr_name + " group"), std::string::npos)
      << text;
  // The usual group must not be named when the real one can be looked up.
  EXPECT_EQ(text.find("dialout"), std::string::npos) << text;
}

TEST_F(PermissionHint, GroupThatMayNotUseTheDeviceIsNotWorthJoining) {
  const group* other = ::getgrnam("nogroup");
  if (other == nullptr) other = ::getgrgid(65534);
  // Mode 0600 gives the group no access, so the hint must not send the user to join it.
  if (other == nullptr || !GiveTo(other->gr_gid, 0600)) GTEST_SKIP() << "cannot change the group";
  const std::string text = ShownFor();
  EXPECT_EQ(text.find("Join the"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string("its group ") + other->gr_name + " may not use it either"),
            std::string::npos)
      << text;
}

TEST_F(PortOpenTest, RelativeDeviceIsAPathFromTheCurrentFolder) {
  char here[4096];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  // A name with a slash is joined to the current folder, while the bare name below is looked for
  // under /dev.
  EXPECT_EQ(Open(1, 2, {"r/tty", 1}), 1);
  EXPECT_EQ(port.Device(), std::string(here) + "/r/tty");
  EXPECT_EQ(Open(1, 2, {"tovrex-no-such-name", 1}), 1);
  EXPECT_EQ(port.Device(), "/dev/tovrex-no-such-name");
}

struct RefusalCase {
  const char* name;
  std::string device;  // empty: a regular file made by the test
  int uiLanguage;
  const char* reason;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PortRefused : public PortOpenTest, public ::testing::WithParamInterface<RefusalCase> {};

// These devices are turned down from the path alone: the port gets no open call and no bytes, yet
// the user sees the same kind of box as for a raised error.
TEST_P(PortRefused, IsShownAndEndsTheProgramBeforeAnythingIsOpened) {
  std::string device = GetParam().device;
  const testing::TempFolder temp("not-a-port");
  if (device.empty()) {
    device = temp / "file";
    // Creates an empty file, which is closed at the end of this block, before Open looks at it.
    std::ofstream file(device);
  }
  EXPECT_EQ(Open(1, 2, {device, GetParam().uiLanguage}), 0);
  EXPECT_EQ(port.OpenCalls(), 0);
  EXPECT_TRUE(port.Writes().empty());
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].text,
            "PORT Open Error (1)\r\n" + device + ": " + GetParam().reason);
  EXPECT_EQ(messages.Shown()[0].icon, MessageIcon::Stop);
  ASSERT_TRUE(ended);
  // A refusal is reported as Raised, which is why it ends the program instead of returning quietly
  // like a Status failure.
  EXPECT_EQ(ended->failure, PortOpenFailure::Raised);
}

// Unlike reasons reported by the port, the reasons for a refusal are translated, so the terminal
// and the regular file are tried in both languages.
INSTANTIATE_TEST_SUITE_P(
    Link, PortRefused,
    ::testing::Values(RefusalCase{"ControllingTerminal", "/dev/tty", 1,
                                  "the terminal of this program, not a serial port"},
                      RefusalCase{"ControllingTerminalJapanese", "/dev/tty", 0,
                                  "このプログラムの端末で、シリアルポートではありません"},
                      RefusalCase{"Folder", "/tmp", 1, "not a serial port (a folder)"},
                      RefusalCase{"RegularFile", "", 1, "not a serial port (a regular file)"},
                      RefusalCase{"RegularFileJapanese", "", 0,
                                  "シリアルポートではありません (通常のファイル)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrex
