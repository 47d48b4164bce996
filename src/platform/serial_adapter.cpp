#include "platform/serial_adapter.h"

#include <filesystem>
#include <system_error>

#include "platform/system_files.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

std::string FirstLine(const fs::path& file) { return SystemFileLine(file.string()); }

std::optional<int> NumberIn(const fs::path& file) { return SystemFileNumber(file.string()); }

}  // namespace

SerialAdapter DescribeSerialAdapter(const std::string& device, const std::string& sysfs) {
  SerialAdapter adapter;
  std::error_code error;
  fs::path real = fs::canonical(device, error);
  if (error) real = device;
  adapter.name = real.filename().string();
  if (adapter.name.empty()) return adapter;

  const fs::path tty = fs::path(sysfs) / "class" / "tty" / adapter.name / "device";
  const fs::path port = fs::canonical(tty, error);
  if (error) return adapter;
  adapter.latencyTimerMs = NumberIn(port / "latency_timer");

  // Walking up from the port, the walk stops at the top of sysfs: the driver
  // is that of the nearest device above it that has one, passing over the
  // serial core's own port and controller devices (bus "serial-base"); the USB
  // device is the nearest folder with a vendor and a product id.
  const fs::path top = fs::canonical(sysfs, error);
  if (error) return adapter;
  for (fs::path at = port; at.has_relative_path() && at != top && at != at.parent_path();
       at = at.parent_path()) {
    if (adapter.driver.empty()) {
      const fs::path driver = fs::read_symlink(at / "driver", error);
      const fs::path bus = fs::read_symlink(at / "subsystem", error);
      if (!driver.empty() && bus.filename() != "serial-base") {
        adapter.driver = driver.filename().string();
      }
    }
    if (fs::exists(at / "idVendor", error) && fs::exists(at / "idProduct", error)) {
      adapter.usbId = FirstLine(at / "idVendor") + ":" + FirstLine(at / "idProduct");
      adapter.product = FirstLine(at / "product");
      adapter.serialNumber = FirstLine(at / "serial");
      break;
    }
  }
  return adapter;
}

}  // namespace tovrex
