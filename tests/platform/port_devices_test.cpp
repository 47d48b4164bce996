#include "platform/port_devices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace tovrex {
namespace {

using Devices = std::vector<std::string>;

TEST(PortDevices, AdaptersComeFirstInNaturalOrder) {
  EXPECT_EQ(OrderSerialDevices({"/dev/ttyS1", "/dev/ttyUSB10", "/dev/ttyS0", "/dev/ttyACM0",
                                "/dev/ttyUSB2", "/dev/ttyAMA0", "/dev/ttyUSB2"}),
            (Devices{"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyAMA0", "/dev/ttyS0",
                     "/dev/ttyS1"}));
  EXPECT_EQ(OrderSerialDevices({"/dev/cu.Bluetooth", "/dev/cu.usbserial-1410"}),
            (Devices{"/dev/cu.usbserial-1410", "/dev/cu.Bluetooth"}));
  EXPECT_TRUE(OrderSerialDevices({}).empty());
}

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

}  // namespace
}  // namespace tovrex
