#pragma once
// Finding a serial adapter again after it went away (unplugged, or reset by
// its driver). A USB adapter that comes back often gets another name
// (ttyUSB0 becomes ttyUSB1); its name under /dev/serial/by-id and its USB
// serial number stay the same. The identity is taken while the adapter is
// there; the search looks for it by its path first, then, for a USB-style
// name, by the by-id name and by the vendor, product and serial number that
// sysfs shows.

#include <optional>
#include <string>
#include <vector>

namespace tovrex {

struct AdapterIdentity {
  std::string device;  // the path the port was opened with, as given
  // A name the kernel gives USB serial adapters (ttyUSBn, ttyACMn): only then
  // may the adapter come back under another name.
  bool renamable = false;
  // The links in the device's folder's serial/by-id that led to it.
  std::vector<std::string> byId;
  // Vendor and product id ("0403:6001") and serial number from sysfs; empty
  // when sysfs does not show them. A serial number is needed for a match: two
  // adapters of one kind without one cannot be told apart.
  std::string usbId;
  std::string serialNumber;
};

// Where sysfs is and where the devices of the names sysfs gives are; other
// folders in tests. An empty `dev` means the folder of the device itself.
struct AdapterRoots {
  std::string sysfs = "/sys";
  std::string dev;
};

// The identity of the adapter at `device` (a path as given; links followed
// to learn what it is).
AdapterIdentity IdentifyAdapter(const std::string& device, const AdapterRoots& roots = {});

// The path the adapter has now: for a renamable one with a by-id link or a
// serial number, where one of its by-id links leads, or the device whose
// sysfs entry shows the same USB id and serial number (another adapter may
// have taken its old name); for any other, its own path when something is
// there. Nothing while it is away.
std::optional<std::string> FindAdapter(const AdapterIdentity& identity,
                                       const AdapterRoots& roots = {});

}  // namespace tovrex
