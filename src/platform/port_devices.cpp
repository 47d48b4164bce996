/*
 * Resolves COM numbers to device paths from the environment, a scan of sysfs and a fixed fallback,
 * in that order. The scan filters the tty entries and sorts them, and a port number is then an
 * index into that sorted list. Nothing is cached between calls, so a number can move to another
 * device when an adapter is plugged in or removed.
 */
#include "platform/port_devices.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <tuple>

namespace tovrex {
namespace {

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Looks at the last path component only, so a folder with "usb" in its name does not make a port
// an adapter.
bool IsAdapter(const std::string& path) {
  const std::string name = Lower(BaseName(path));
  return name.find("usb") != std::string::npos || name.find("acm") != std::string::npos;
}

// "ttyUSB10" as ("ttyUSB", 10); a name without a trailing number gets -1.
std::pair<std::string, long> SplitNumber(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && std::isdigit(static_cast<unsigned char>(path[end - 1]))) --end;
  // More than nine digits count as part of the name, which keeps the number within a 32-bit long.
  if (end == path.size() || path.size() - end > 9) return {path, -1};
  return {path.substr(0, end), std::strtol(path.c_str() + end, nullptr, 10)};
}

}  // namespace

std::vector<std::string> OrderSerialDevices(std::vector<std::string> devices) {
  std::stable_sort(devices.begin(), devices.end(), [](const std::string& a, const std::string& b) {
    const auto [stemA, numberA] = SplitNumber(a);
    const auto [stemB, numberB] = SplitNumber(b);
    // False sorts before true, so adapters lead; then ttyACM0, ttyUSB2, ttyUSB10, with the numbers
    // compared as numbers.
    return std::make_tuple(!IsAdapter(a), stemA, numberA) <
           std::make_tuple(!IsAdapter(b), stemB, numberB);
  });
  // Drops only neighbouring repeats, so it has to follow the sort.
  devices.erase(std::unique(devices.begin(), devices.end()), devices.end());
  return devices;
}

std::string DeviceForPort(int portNumber, const char* environmentValue,
                          const std::vector<std::string>& systemDevices) {
  if (environmentValue != nullptr && *environmentValue != '\0') return environmentValue;
  // A variable set for one port does not shift the others: COM 2 is the second device even when
  // COM 1 is overridden. With two devices, COM 3 falls through to /dev/ttyS2.
  if (portNumber >= 1 && static_cast<std::size_t>(portNumber) <= systemDevices.size()) {
    return systemDevices[static_cast<std::size_t>(portNumber) - 1];
  }
  return "/dev/ttyS" + std::to_string(portNumber - 1);
}

std::vector<std::string> SystemSerialDevices(const std::string& sysfs) {
  namespace fs = std::filesystem;
  std::vector<std::string> devices;
  std::error_code error;
  for (const fs::directory_entry& tty :
       fs::directory_iterator(fs::path(sysfs) / "class" / "tty", error)) {
    std::error_code ignored;
    // Terminals of the system itself (consoles, pseudo-terminals) have no
    // device below them.
    if (!fs::exists(tty.path() / "device", ignored)) continue;
    // The serial core says which UART a port has; 0 is none (the ttyS ports
    // every PC kernel makes, whether the machine has them or not).
    std::ifstream type(tty.path() / "type");
    std::string uart;
    // Only a type that reads "0" excludes a port; one without a readable type file stays in.
    if (type && std::getline(type, uart) && uart == "0") continue;
    devices.push_back("/dev/" + tty.path().filename().string());
  }
  // Directory iteration has no defined order, so the numbering depends on this sort.
  return OrderSerialDevices(std::move(devices));
}

std::string DeviceForPort(int portNumber) {
  const std::string variable = "TOVREX_COM" + std::to_string(portNumber);
  const char* value = std::getenv(variable.c_str());
  if (value != nullptr && *value != '\0') return value;
  // Reached only with the variable unset, hence the null; a set one returns above without a scan.
  return DeviceForPort(portNumber, nullptr, SystemSerialDevices());
}

std::vector<PortChoice> PortChoices() {
  // One look at the system for all five entries.
  return PortChoicesOf(SystemSerialDevices());
}

std::vector<PortChoice> PortChoicesUnscanned() {
  // With an empty list, each entry without a variable gets the ttyS fallback, which the loop then
  // clears because no scan backs it.
  std::vector<PortChoice> choices = PortChoicesOf({});
  for (PortChoice& c : choices) {
    const std::string variable = "TOVREX_COM" + std::to_string(c.portNumber);
    const char* value = std::getenv(variable.c_str());
    if (value == nullptr || *value == '\0') c.device.clear();
  }
  return choices;
}

std::vector<PortChoice> PortChoicesOf(const std::vector<std::string>& system) {
  std::vector<PortChoice> choices;
  for (int n = 1; n <= kPortChoiceCount; ++n) {
    PortChoice c;
    c.portNumber = n;
    c.label = "COM " + std::to_string(n);
    const std::string variable = "TOVREX_COM" + std::to_string(n);
    c.device = DeviceForPort(n, std::getenv(variable.c_str()), system);
    choices.push_back(c);
  }
  return choices;
}

}  // namespace tovrex
