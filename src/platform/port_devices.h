#pragma once
// Which device "COM n" stands for: the path in the environment variable
// TOVREX_COM<n> when that is set, otherwise
// the n-th serial port the system reports (USB and ACM adapters first, then
// the built-in ports), otherwise /dev/ttyS<n-1>.

#include <string>
#include <vector>

namespace tovrex {

inline constexpr int kPortChoiceCount = 5;

struct PortChoice {
  int portNumber = 1;  // 1 to 5
  std::string label;   // "COM 1"
  std::string device;  // "/dev/ttyUSB0", "COM1"
};

// The system's serial devices in the order COM numbers go to them: names of
// USB and ACM adapters first, then the others, each group in natural order
// (ttyUSB2 before ttyUSB10).
std::vector<std::string> OrderSerialDevices(std::vector<std::string> devices);

// The device of COM n from the value of TOVREX_COM<n> (null or empty when
// unset) and the ordered system devices.
std::string DeviceForPort(int portNumber, const char* environmentValue,
                          const std::vector<std::string>& systemDevices);

// The serial devices the system reports (its terminals with a device below
// them in sysfs, without serial-core ports that have no UART), ordered as
// above; `sysfs` is where sysfs is mounted, another folder in tests.
std::vector<std::string> SystemSerialDevices(const std::string& sysfs = "/sys");

// The device of COM n on this machine now.
std::string DeviceForPort(int portNumber);

// "COM 1" to "COM 5" with the device each stands for now.
std::vector<PortChoice> PortChoices();
// The same for a given list of the system's devices.
std::vector<PortChoice> PortChoicesOf(const std::vector<std::string>& systemDevices);
// What is known without a look at the system: the devices of TOVREX_COM<n>,
// the other entries without a device.
std::vector<PortChoice> PortChoicesUnscanned();

}  // namespace tovrex
