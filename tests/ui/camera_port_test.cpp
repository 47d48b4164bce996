// Comm1 as the copy buttons open it: a missing device ends the program after
// its message, and a device that answers carries a camera session.

#include "ui/main/camera_port.h"

#include <gtest/gtest.h>

#include "camera/session.h"
#include "support/emulator_process.h"
#include "window_test_support.h"

namespace tovrex {
namespace {

// Opens a camera port through SerialCameraPort, once on a device that does not exist and once on
// the emulator's. EnvironmentValue sets the variable that names the device for a port number and
// unsets it when the test leaves its scope, so it has to be built before OpenCameraPort is called.
class EnvironmentValue {
 public:
  EnvironmentValue(const char* name, const std::string& value) : name_(name) {
    qputenv(name, QByteArray::fromStdString(value));
  }
  // Removes the variable altogether; a value it had before the test is not put back.
  ~EnvironmentValue() { qunsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name_;
};

TEST(CameraPort, MissingDeviceShowsThePortErrorAndEndsTheProgram) {
  testing::WindowTestContext t;
  EnvironmentValue device("TOVREX_COM2", "/dev/tovrex-no-such-device");
  SerialCameraPort port(t.context);
  CopyRequest request;
  request.portNumber = 2;
  request.speedIndex = 1;
  EXPECT_EQ(port.OpenCameraPort(request), PortOpening::Ending);
  ASSERT_EQ(t.boxes.Boxes().size(), 1u);
  EXPECT_EQ(t.boxes.Boxes()[0].title, "TOVREX");
  EXPECT_EQ(t.boxes.Boxes()[0].icon, QMessageBox::Critical);
  // rfind with position 0 tests the beginning only, so what follows the bracket is left open.
  EXPECT_EQ(t.boxes.Boxes()[0].text.rfind("PORT Open Error (", 0), 0u);
  EXPECT_EQ(t.programEnds.size(), 1u);
  EXPECT_FALSE(port.Port().IsOpen());
}

TEST(CameraPort, OpenedPortCarriesACameraSession) {
  EmulatorProcess camera;
  testing::WindowTestContext t;
  EnvironmentValue device("TOVREX_COM1", camera.Device());
  SerialCameraPort port(t.context);
  CopyRequest request;
  request.portNumber = 1;
  request.speedIndex = 2;
  ASSERT_EQ(port.OpenCameraPort(request), PortOpening::Open);
  EXPECT_TRUE(port.Port().IsOpen());
  EXPECT_EQ(port.Port().Device(), camera.Device());
  EXPECT_EQ(port.Link().SequenceIndex(), 0);
  EXPECT_EQ(StartCameraSession(port.Link()), ResultOk);
  EXPECT_TRUE(t.boxes.Boxes().empty());
  EXPECT_TRUE(t.programEnds.empty());
  port.Port().Close();
}

}  // namespace
}  // namespace tovrex
