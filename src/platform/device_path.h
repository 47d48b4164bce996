#pragma once
// Which file a device argument names, and whether it can be a camera's line.
// The serial layer looks a name without a leading slash up under /dev, so a
// relative path must reach it absolute.

#include <optional>
#include <string>

namespace tovrex {

// A path with a slash in it is a path from the current folder; a bare name is
// the file of that name in the current folder when there is one, otherwise
// /dev/NAME (people write "ttyUSB0"). A relative result is made absolute.
// An empty text comes back as it is.
std::string ResolveDevicePath(const std::string& given);

enum class DeviceRefusal {
  None,                // may be opened (or does not exist: the open says why)
  ProgramTerminal,     // /dev/tty or the terminal of this program
  NotCharacterDevice,  // a regular file, folder, pipe, socket or disk
};

struct DeviceCheck {
  DeviceRefusal refusal = DeviceRefusal::None;
  std::string kind;  // "regular file", "folder", ... for NotCharacterDevice
};

// Refuses what certainly is no serial line, before a byte is written to it.
DeviceCheck CheckSerialDevice(const std::string& path);

// The group that owns the device, and whether that group may read and write
// it; nothing when the device cannot be looked at.
struct DeviceGroup {
  std::string name;  // the group's name, or its number when it has none
  bool mayReadWrite = false;
};
std::optional<DeviceGroup> DeviceOwnerGroup(const std::string& path);

}  // namespace tovrex
