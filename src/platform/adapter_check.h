#pragma once
// What stands between a serial adapter and the program, found by looking at
// sysfs, /proc, the udev database and the device files (Linux):
// - a USB serial adapter that brltty has taken, so that no tty comes up for it
//   (the braille service's udev rule matches common CH341 and CP210x chips);
// - ModemManager running and free to probe the port (it writes modem commands
//   to new serial devices) because no ID_MM_*_IGNORE property is set for it;
// - a device the user may not open: not in its group, or no one may;
// - an FTDI latency timer above 1 ms, which holds back the end of every reply;
// - the port open in another process.
// Each finding is typed and carries what its fix needs; saying it is the
// front ends' part. Where the system shows nothing (no sysfs, another
// system), nothing is found.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovrex {

enum class AdapterProblem {
  TakenByBrltty,       // a USB serial adapter without a tty, brltty about
  NotInGroup,          // the device's group may use it, the user is not in it
  NoAccess,            // neither the user nor the device's group may read and write it
  InUse,               // another process has it open
  ModemManagerProbes,  // ModemManager runs and nothing tells it to leave the port alone
  LatencyTimer,        // the adapter's latency timer is above 1 ms
};

struct AdapterFinding {
  AdapterProblem problem = AdapterProblem::InUse;
  // The device as it was given ("/dev/ttyUSB0"); for TakenByBrltty the USB
  // device's name in sysfs ("1-2").
  std::string device;
  std::string usbId;    // "1a86:7523", where the adapter is on USB
  std::string product;  // the USB device's own name, where it gives one
  // NotInGroup, NoAccess: the device's group, by name (its number when it has none).
  std::string group;
  // NotInGroup: the group database lists the user already; the session
  // started before that and has not got the group yet.
  bool memberSinceLogin = false;
  int latencyTimerMs = 0;   // LatencyTimer
  std::string timerFile;    // LatencyTimer: the file that holds it
  int pid = 0;              // InUse: the process; TakenByBrltty: brltty's, 0 when it is not running
  std::string processName;  // InUse: its name (/proc/PID/comm)
};

struct CheckedDevice {
  std::string device;  // as given, or the /dev name of a tty sysfs shows on USB
  std::string real;    // the file it is, links followed
  bool exists = false;
  std::vector<AdapterFinding> findings;
};

struct AdapterCheckReport {
  std::vector<CheckedDevice> devices;
  // Adapters sysfs shows without any device to open (TakenByBrltty).
  std::vector<AdapterFinding> adapters;
  bool Clean() const;
};

struct GroupEntry {
  std::string name;
  std::vector<std::string> members;  // login names the group database lists
};

// Whose access is judged.
struct CheckingUser {
  unsigned uid = 0;
  std::string name;              // login name
  std::vector<unsigned> groups;  // the groups of the process, its own group included
};

struct AdapterCheckSetup {
  std::string sysfs = "/sys";
  std::string proc = "/proc";
  std::string udev = "/run/udev";  // the udev database is its data/ folder
  std::string dev = "/dev";
  CheckingUser user;
  int ownPid = 0;  // the checking process: its own open files do not count
  // The group of a number; empty: the system's group database.
  std::function<std::optional<GroupEntry>(unsigned gid)> groupOf;
};

// The roots above, the user and the process id of this process.
AdapterCheckSetup ThisProcessCheckSetup();

// Checks `devices` (paths, links followed; each device once), with
// `alsoUsbTtys` also the ttys sysfs shows on USB that are not among them, and
// looks for adapters without a tty.
AdapterCheckReport CheckAdapters(const std::vector<std::string>& devices,
                                 const AdapterCheckSetup& setup, bool alsoUsbTtys = false);

}  // namespace tovrex
