// The adapter behind a serial device, read from a sysfs tree the test builds
// the way Linux lays it out for a USB adapter, an ACM modem and a built-in port.
#include "platform/serial_adapter.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

// Each test gets its own tree, and hands its root to DescribeSerialAdapter so that the machine's
// real sysfs plays no part in the result. Attributes lie in plain files under devices/, and
// class/tty reaches them through links, so an answer depends on links being resolved.
class FakeSysfs : public ::testing::Test {
 protected:
  // A driver is named by the last part of the folder its link leads to:
  // bus/usb-serial/drivers/ftdi_sio is expected back as ftdi_sio.
  void SetUp() override {
    fs::create_directories(root_ / "class" / "tty");
    fs::create_directories(root_ / "bus" / "usb-serial" / "drivers" / "ftdi_sio");
    fs::create_directories(root_ / "bus" / "usb" / "drivers" / "cdc_acm");
    fs::create_directories(root_ / "bus" / "platform" / "drivers" / "serial8250");
  }

  // Ends the text with a line feed as sysfs does, so the exact strings expected in the tests also
  // show that it is stripped. Missing parent folders are made, so attributes may be written before
  // AddTty adds the port below them.
  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
  }
  // class/tty/NAME/device -> the port's folder under devices/, whose driver
  // link goes to `driver`.
  fs::path AddTty(const std::string& name, const fs::path& port, const fs::path& driver) {
    fs::create_directories(root_ / "devices" / port);
    fs::create_directories(root_ / "class" / "tty" / name);
    // Making a link that already exists throws, so a tty name or a port folder can be added only
    // once in a test.
    fs::create_directory_symlink(root_ / "devices" / port,
                                 root_ / "class" / "tty" / name / "device");
    fs::create_directory_symlink(root_ / driver, root_ / "devices" / port / "driver");
    // The real folder is returned, not the link, for tests that add attributes such as
    // latency_timer to the port itself.
    return root_ / "devices" / port;
  }
  std::string Root() const { return root_.string(); }

  // Must stay declared before root_, which is initialised from it.
  testing::TempFolder temp_{"sysfs"};
  fs::path root_ = temp_.Path();
};

TEST_F(FakeSysfs, UsbAdapterGivesDriverIdProductAndLatencyTimer) {
  // The ids belong to the USB device 1-2, two levels above the port's folder (1-2, then 1-2:1.0,
  // then ttyUSB0), so they are found only by climbing from the port.
  const fs::path usb = root_ / "devices" / "pci0000:00" / "usb1" / "1-2";
  Write(usb / "idVendor", "0403");
  Write(usb / "idProduct", "6001");
  Write(usb / "product", "FT232R USB UART");
  const fs::path port =
      AddTty("ttyUSB0", "pci0000:00/usb1/1-2/1-2:1.0/ttyUSB0", "bus/usb-serial/drivers/ftdi_sio");
  Write(port / "latency_timer", "16");

  const SerialAdapter a = DescribeSerialAdapter("/dev/ttyUSB0", Root());
  EXPECT_EQ(a.name, "ttyUSB0");
  EXPECT_EQ(a.driver, "ftdi_sio");
  EXPECT_EQ(a.usbId, "0403:6001");
  EXPECT_EQ(a.product, "FT232R USB UART");
  // Stops the test here when there is no value, since the next line dereferences the optional.
  ASSERT_TRUE(a.latencyTimerMs);
  EXPECT_EQ(*a.latencyTimerMs, 16);
}

TEST_F(FakeSysfs, AcmModemHasNoLatencyTimer) {
  const fs::path usb = root_ / "devices" / "pci0000:00" / "usb2" / "2-1";
  Write(usb / "idVendor", "2341");
  Write(usb / "idProduct", "0043");
  // Here the tty's device is the interface 2-1:1.0 itself, so the ids are one level up, not two.
  // No product file is written, which must give an empty string and leave the id intact.
  AddTty("ttyACM0", "pci0000:00/usb2/2-1/2-1:1.0", "bus/usb/drivers/cdc_acm");
  const SerialAdapter a = DescribeSerialAdapter("/dev/ttyACM0", Root());
  EXPECT_EQ(a.driver, "cdc_acm");
  EXPECT_EQ(a.usbId, "2341:0043");
  EXPECT_EQ(a.product, "");
  EXPECT_FALSE(a.latencyTimerMs);
}

TEST_F(FakeSysfs, BuiltInPortIsNotOnUsb) {
  // No folder above this port holds idVendor, so the climb has to end without an id.
  AddTty("ttyS0", "platform/serial8250/tty/ttyS0", "bus/platform/drivers/serial8250");
  const SerialAdapter a = DescribeSerialAdapter("/dev/ttyS0", Root());
  EXPECT_EQ(a.driver, "serial8250");
  EXPECT_EQ(a.usbId, "");
  EXPECT_FALSE(a.latencyTimerMs);
}

TEST_F(FakeSysfs, SerialCoreDevicesArePassedOverToTheDriverOfThePort) {
  // Linux 6.5 and later: the tty's device is the serial core's port, below
  // its controller, below the device the driver owns.
  const fs::path owner = root_ / "devices" / "pnp0" / "00:00";
  fs::create_directories(root_ / "bus" / "pnp" / "drivers" / "serial");
  fs::create_directories(root_ / "bus" / "serial-base" / "drivers" / "port");
  fs::create_directories(root_ / "bus" / "serial-base" / "drivers" / "ctrl");
  const fs::path port =
      AddTty("ttyS0", "pnp0/00:00/00:00:0/00:00:0.0", "bus/serial-base/drivers/port");
  // The port and the controller both have serial-base as their subsystem, while the owner has pnp.
  // The nearest driver link would give "port" and the next one "ctrl"; the expected answer is the
  // third, "serial".
  fs::create_directory_symlink(root_ / "bus" / "serial-base", port / "subsystem");
  fs::create_directory_symlink(root_ / "bus" / "serial-base/drivers/ctrl",
                               port.parent_path() / "driver");
  fs::create_directory_symlink(root_ / "bus" / "serial-base", port.parent_path() / "subsystem");
  fs::create_directory_symlink(root_ / "bus" / "pnp" / "drivers" / "serial", owner / "driver");
  fs::create_directory_symlink(root_ / "bus" / "pnp", owner / "subsystem");
  EXPECT_EQ(DescribeSerialAdapter("/dev/ttyS0", Root()).driver, "serial");
}

TEST_F(FakeSysfs, DeviceSysfsDoesNotKnowHasNothing) {
  // Nothing under class/tty matches this path. The fields stay empty and the call still returns
  // normally.
  const SerialAdapter a = DescribeSerialAdapter("/dev/pts/7", Root());
  EXPECT_EQ(a.driver, "");
  EXPECT_EQ(a.usbId, "");
  EXPECT_FALSE(a.latencyTimerMs);
}

TEST_F(FakeSysfs, LinkToTheDeviceIsFollowed) {
  // The name is null because /dev/null exists on Linux, so the link below leads to a real device.
  // The link's own name, by-id-camera, has no entry under class/tty; only its target's name finds
  // the driver.
  AddTty("null", "virtual/mem/null", "bus/platform/drivers/serial8250");
  const fs::path link = root_ / "by-id-camera";
  fs::create_symlink("/dev/null", link);
  EXPECT_EQ(DescribeSerialAdapter(link.string(), Root()).name, "null");
  EXPECT_EQ(DescribeSerialAdapter(link.string(), Root()).driver, "serial8250");
}

TEST_F(FakeSysfs, UnreadableLatencyTimerIsLeftOut) {
  const fs::path port =
      AddTty("ttyUSB1", "usb1/1-3/1-3:1.0/ttyUSB1", "bus/usb-serial/drivers/ftdi_sio");
  // The file is there but holds no number: the value must be absent, not 0, and nothing may be
  // thrown.
  Write(port / "latency_timer", "sixteen");
  EXPECT_FALSE(DescribeSerialAdapter("/dev/ttyUSB1", Root()).latencyTimerMs);
}

}  // namespace
}  // namespace tovrex
#endif
