#pragma once
// What the system says about the adapter behind a serial device: its driver,
// its USB id and its latency timer. Read from sysfs on Linux; elsewhere, and
// for devices sysfs does not show (pseudo-terminals), the fields stay empty.

#include <optional>
#include <string>

namespace tovrex {

struct SerialAdapter {
  std::string name;                   // the kernel's name of the device: "ttyUSB0"
  std::string driver;                 // "ftdi_sio", "cdc_acm", "serial8250"
  std::string usbId;                  // "0403:6001", for an adapter on USB
  std::string product;                // the USB device's own name, where it gives one
  std::string serialNumber;           // the USB device's serial number, where it gives one
  std::optional<int> latencyTimerMs;  // where the driver shows it (FTDI)
};

// The adapter of `device` (links are followed); `sysfs` is where sysfs is
// mounted, another folder in tests.
SerialAdapter DescribeSerialAdapter(const std::string& device, const std::string& sysfs = "/sys");

}  // namespace tovrex
