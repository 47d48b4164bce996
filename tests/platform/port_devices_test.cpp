/*
 * Follows a COM number to the device it stands for: finding the terminals in a sysfs tree, putting
 * them in order, letting an environment variable override a number, and listing the choices.
 * Ordering and mapping are given literal lists and the sysfs scan a tree built in a temporary
 * folder, so those results do not depend on the machine's own ports. The tests of the choices set
 * a process-wide variable and remove it once the list is built.
 */
#include "platform/port_devices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace tovrex {
namespace {

using Devices = std::vector<std::string>;

TEST(PortDevices, AdaptersComeFirstInNaturalOrder) {
  // ttyUSB2 is given twice and kept once, and it precedes ttyUSB10 because the numbers are
  // compared as numbers, not as text.
  EXPECT_EQ(OrderSerialDevices({"/dev/ttyS1", "/dev/ttyUSB10", "/dev/ttyS0", "/dev/ttyACM0",
                                "/dev/ttyUSB2", "/dev/ttyAMA0", "/dev/ttyUSB2"}),
            (Devices{"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyAMA0", "/dev/ttyS0",
                     "/dev/ttyS1"}));
  // Plain text order would put "Bluetooth" first; the USB adapter still leads.
  EXPECT_EQ(OrderSerialDevices({"/dev/cu.Bluetooth", "/dev/cu.usbserial-1410"}),
            (Devices{"/dev/cu.usbserial-1410", "/dev/cu.Bluetooth"}));
  EXPECT_TRUE(OrderSerialDevices({}).empty());
}

// One COM number with its surroundings: a null environment means the variable is not set, system
// is the ordered device list, and device is the expected answer.
struct MappingCase {
  const char* name;
  int portNumber;
  const char* environment;
  Devices system;
  const char* device;
};

void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }

class PortMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(PortMapping, ComNumberStandsForADevice) {
  const MappingCase& c = GetParam();
  EXPECT_EQ(DeviceForPort(c.portNumber, c.environment, c.system), c.device);
}

const Devices kTwo = {"/dev/ttyUSB0", "/dev/ttyS0"};

// The environment is asked first, then the nth entry of the system list, then a ttyS name numbered
// one lower than the COM number. With two system ports COM 2 is the second entry, /dev/ttyS0,
// while COM 3 runs past the list and becomes /dev/ttyS2.
INSTANTIATE_TEST_SUITE_P(
    Platform, PortMapping,
    ::testing::Values(MappingCase{"EnvironmentWins", 2, "/dev/pts/4", kTwo, "/dev/pts/4"},
                      MappingCase{"EmptyEnvironmentIsUnset", 1, "", kTwo, "/dev/ttyUSB0"},
                      MappingCase{"NthSystemPort", 2, nullptr, kTwo, "/dev/ttyS0"},
                      MappingCase{"BeyondTheSystemPorts", 3, nullptr, kTwo, "/dev/ttyS2"},
                      MappingCase{"NoSystemPorts", 1, nullptr, {}, "/dev/ttyS0"},
                      MappingCase{"ComFive", 5, nullptr, {}, "/dev/ttyS4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PortDevices, ChoicesNameEveryComEntryAndItsDevice) {
  ::setenv("TOVREX_COM3", "/tmp/camera-link", 1);
  const std::vector<PortChoice> choices = PortChoices();
  ::unsetenv("TOVREX_COM3");
  // Has to be an ASSERT, since the loop indexes five entries. COM n sits at index n - 1, so
  // TOVREX_COM3 shows at choices[2].
  ASSERT_EQ(choices.size(), 5u);
  for (int n = 1; n <= 5; ++n) {
    EXPECT_EQ(choices[n - 1].portNumber, n);
    EXPECT_EQ(choices[n - 1].label, "COM " + std::to_string(n));
    EXPECT_FALSE(choices[n - 1].device.empty());
  }
  EXPECT_EQ(choices[2].device, "/tmp/camera-link");
  // The live mapping agrees with the list.
  EXPECT_EQ(DeviceForPort(1), choices[0].device);
}

TEST(PortDevices, SystemPortsAreTheTerminalsWithADeviceAndAUart) {
  namespace fs = std::filesystem;
  const testing::TempFolder sysfs("sysfs");
  const fs::path tty = sysfs.Path() / "class" / "tty";
  // A null uart writes no type file, which differs from a type of 0: ttyUSB0 without one is
  // listed, ttyS1 with 0 is not.
  const auto add = [&](const std::string& name, bool device, const char* uart) {
    fs::create_directories(tty / name);
    if (device) fs::create_directories(tty / name / "device");
    if (uart != nullptr) std::ofstream(tty / name / "type") << uart << "\n";
  };
  add("tty0", false, nullptr);    // a console
  add("ptmx", false, nullptr);    // the pseudo-terminal multiplexer
  add("ttyS0", true, "4");        // a 16550A
  add("ttyS1", true, "0");        // a port the kernel made with no UART behind it
  add("ttyUSB0", true, nullptr);  // a USB adapter
  add("ttyACM0", true, nullptr);  // a modem-class adapter
  add("ttyAMA0", true, "0");      // no UART either
  // The result is already in adapter-first order, although ttyS0 was added before the adapters.
  EXPECT_EQ(SystemSerialDevices(sysfs.String()),
            (Devices{"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyS0"}));
  EXPECT_TRUE(SystemSerialDevices(sysfs / "none").empty());
}

TEST(PortDevices, ChoicesWithoutALookAtTheSystemNameOnlyTheEnvironmentsDevices) {
  ::setenv("TOVREX_COM2", "/tmp/camera-link", 1);
  const std::vector<PortChoice> choices = PortChoicesUnscanned();
  ::unsetenv("TOVREX_COM2");
  ASSERT_EQ(choices.size(), 5u);
  EXPECT_EQ(choices[1].device, "/tmp/camera-link");
  EXPECT_EQ(choices[0].label, "COM 1");
  // Without a scan, a number that has no variable keeps its label but gets an empty device, not a
  // guessed ttyS name.
  EXPECT_TRUE(choices[0].device.empty());
  EXPECT_EQ(PortChoicesOf({"/dev/ttyUSB3"})[0].device, "/dev/ttyUSB3");
}

}  // namespace
}  // namespace tovrex
