/*
 * Notes the marks of a serial adapter and later finds the same adapter under whatever device name
 * it then has. IdentifyAdapter has to run while the adapter is plugged in, since its marks are
 * read from the live by-id links and sysfs. FindAdapter tries the links first, then the USB id
 * with the serial number, and goes by the old path only for a device without such marks.
 */
#include "platform/adapter_return.h"

#include <filesystem>
#include <system_error>

#include "platform/serial_adapter.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

// ttyUSB0, ttyACM12: names the kernel hands out in the order adapters come.
bool RenamableName(const std::string& name) {
  for (const char* prefix : {"ttyUSB", "ttyACM"}) {
    const std::string p = prefix;
    // The bare prefix is refused here, so at least one digit must follow.
    if (name.size() <= p.size() || name.compare(0, p.size(), p) != 0) continue;
    bool digits = true;
    for (std::size_t i = p.size(); i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9') digits = false;
    }
    if (digits) return true;
  }
  return false;
}

// Without a set folder the device's own is used: /dev for /dev/ttyUSB0.
fs::path DeviceFolder(const std::string& device, const AdapterRoots& roots) {
  if (!roots.dev.empty()) return roots.dev;
  return fs::path(device).parent_path();
}

bool Present(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

}  // namespace

AdapterIdentity IdentifyAdapter(const std::string& device, const AdapterRoots& roots) {
  AdapterIdentity identity;
  identity.device = device;
  identity.renamable = RenamableName(fs::path(device).filename().string());
  // Any other name, such as a by-id link or /dev/ttyS0, is kept as it is and later looked up by
  // that path alone.
  if (!identity.renamable) return identity;

  std::error_code error;
  const fs::path real = fs::canonical(device, error);
  // A device that is not there gets no marks, so FindAdapter will accept whatever next appears at
  // its path.
  if (error) return identity;
  const fs::path byId = DeviceFolder(device, roots) / "serial" / "by-id";
  for (fs::directory_iterator it(byId, error), end; !error && it != end; it.increment(error)) {
    std::error_code linkError;
    if (!it->is_symlink(linkError)) continue;
    // Both sides are fully resolved, so a link counts only if it ends at this very device; an
    // adapter can have several.
    if (fs::canonical(it->path(), linkError) == real && !linkError) {
      identity.byId.push_back(it->path().filename().string());
    }
  }
  const SerialAdapter adapter = DescribeSerialAdapter(device, roots.sysfs);
  identity.usbId = adapter.usbId;
  identity.serialNumber = adapter.serialNumber;
  return identity;
}

std::optional<std::string> FindAdapter(const AdapterIdentity& identity, const AdapterRoots& roots) {
  if (identity.device.empty()) return std::nullopt;
  // A USB-style name the adapter was known by may go to another adapter
  // plugged in meanwhile: where the adapter has marks of its own, only they
  // count.
  const bool marked =
      identity.renamable && (!identity.byId.empty() || !identity.serialNumber.empty());
  if (!marked) {
    if (Present(identity.device)) return identity.device;
    return std::nullopt;
  }

  const fs::path folder = DeviceFolder(identity.device, roots);
  std::error_code error;
  for (const std::string& name : identity.byId) {
    const fs::path link = folder / "serial" / "by-id" / name;
    const fs::path target = fs::read_symlink(link, error);
    // Present follows the link, so one left behind without its device is passed over. A relative
    // target is joined to the link's folder: ../../ttyUSB1 below /dev/serial/by-id becomes
    // /dev/ttyUSB1.
    if (error || !Present(link)) continue;
    // Where the link leads, as a name in the device folder ("ttyUSB1").
    return target.is_absolute() ? target.lexically_normal().string()
                                : (link.parent_path() / target).lexically_normal().string();
  }

  // The serial number counts only together with the USB id, as different models may use the same
  // number.
  if (identity.serialNumber.empty() || identity.usbId.empty()) return std::nullopt;
  const fs::path ttys = fs::path(roots.sysfs) / "class" / "tty";
  for (fs::directory_iterator it(ttys, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!RenamableName(name)) continue;
    const fs::path candidate = folder / name;
    const SerialAdapter adapter = DescribeSerialAdapter(candidate.string(), roots.sysfs);
    // sysfs can show the adapter before its device node exists; it is returned only once it can be
    // opened by path.
    if (adapter.usbId == identity.usbId && adapter.serialNumber == identity.serialNumber &&
        Present(candidate)) {
      return candidate.string();
    }
  }
  return std::nullopt;
}

}  // namespace tovrex
