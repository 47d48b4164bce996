#include "platform/port_devices.h"

#include <QtSerialPort/QSerialPortInfo>
#include <algorithm>
#include <cctype>
#include <cstdlib>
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

bool IsAdapter(const std::string& path) {
  const std::string name = Lower(BaseName(path));
  return name.find("usb") != std::string::npos || name.find("acm") != std::string::npos;
}

// "ttyUSB10" as ("ttyUSB", 10); a name without a trailing number gets -1.
std::pair<std::string, long> SplitNumber(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && std::isdigit(static_cast<unsigned char>(path[end - 1]))) --end;
  if (end == path.size() || path.size() - end > 9) return {path, -1};
  return {path.substr(0, end), std::strtol(path.c_str() + end, nullptr, 10)};
}

}  // namespace

std::vector<std::string> OrderSerialDevices(std::vector<std::string> devices) {
  std::stable_sort(devices.begin(), devices.end(), [](const std::string& a, const std::string& b) {
    const auto [stemA, numberA] = SplitNumber(a);
    const auto [stemB, numberB] = SplitNumber(b);
    return std::make_tuple(!IsAdapter(a), stemA, numberA) <
           std::make_tuple(!IsAdapter(b), stemB, numberB);
  });
  devices.erase(std::unique(devices.begin(), devices.end()), devices.end());
  return devices;
}

std::string DeviceForPort(int portNumber, const char* environmentValue,
                          const std::vector<std::string>& systemDevices) {
  if (environmentValue != nullptr && *environmentValue != '\0') return environmentValue;
  if (portNumber >= 1 && static_cast<std::size_t>(portNumber) <= systemDevices.size()) {
    return systemDevices[static_cast<std::size_t>(portNumber) - 1];
  }
  return "/dev/ttyS" + std::to_string(portNumber - 1);
}

std::vector<std::string> SystemSerialDevices() {
  std::vector<std::string> devices;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    devices.push_back(info.systemLocation().toStdString());
  }
  return OrderSerialDevices(std::move(devices));
}

std::string DeviceForPort(int portNumber) {
  const std::string variable = "TOVREX_COM" + std::to_string(portNumber);
  const char* value = std::getenv(variable.c_str());
  if (value != nullptr && *value != '\0') return value;
  return DeviceForPort(portNumber, nullptr, SystemSerialDevices());
}

std::vector<PortChoice> PortChoices() {
  std::vector<PortChoice> choices;
  // One look at the system for all five entries.
  const std::vector<std::string> system = SystemSerialDevices();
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
