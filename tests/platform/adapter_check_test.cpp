// The adapter check on sysfs, /proc, udev database and /dev trees that each
// case builds in a temporary folder, laid out as Linux lays them out for a USB
// serial adapter (usb-serial and ACM), a built-in port and a pseudo-terminal.
#include "platform/adapter_check.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

// A user who owns none of the fixture's files (they are the test's own).
constexpr unsigned kOtherUid = 4242;
constexpr unsigned kOtherGid = 4343;

class FakeSystem {
 public:
  FakeSystem() {
    // The folders that later receive symlinks must exist first, since creating a symlink does not
    // create its parents. An empty proc also stands for a system without any of the processes a
    // case looks for.
    for (const char* folder : {"sys/class/tty", "sys/bus/usb/devices", "sys/bus/usb-serial/devices",
                               "proc", "udev/data", "dev/pts"}) {
      fs::create_directories(root_.Path() / folder);
    }
    setup.sysfs = (root_.Path() / "sys").string();
    setup.proc = (root_.Path() / "proc").string();
    setup.udev = (root_.Path() / "udev").string();
    setup.dev = (root_.Path() / "dev").string();
    // The files belong to the user running the tests, so this user gets at them through the bits
    // for others, unless a case changes the uid or adds the file's group.
    setup.user = {kOtherUid, "camera", {kOtherGid}};
    // No case adds a process 1, so by default none of the fake processes is left out as the
    // checking one.
    setup.ownPid = 1;
    // The group is read when the check calls this, not now, so a case may still change its
    // members. The group number is ignored: whatever gid a file has, the answer is dialout.
    setup.groupOf = [this](unsigned) { return std::optional<GroupEntry>(group); };
  }

  // Creates the parents, replaces an earlier text and ends it with a newline, as sysfs and /proc
  // do with their values. A reader therefore has to cope with the line end.
  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
  }
  fs::path Sys() const { return root_.Path() / "sys"; }
  std::string Dev(const std::string& name) const { return (root_.Path() / "dev" / name).string(); }

  // A device file that the user may read and write (others' bits).
  std::string AddDeviceFile(const std::string& name, fs::perms mode = fs::perms(0666)) {
    const std::string path = Dev(name);
    Write(path, "");
    // Set after writing, because the umask would otherwise take bits away from a newly created
    // file. The given mode replaces the old one whole.
    fs::permissions(path, mode);
    return path;
  }

  // A USB device "1-2" with one interface "1-2:1.0".
  fs::path AddUsbDevice(const std::string& usb, const std::string& vendor,
                        const std::string& product, const std::string& name) {
    // The device's own folder lies under sys/devices, and the entries under bus and class are
    // links to it, so the check meets the same device by several paths.
    const fs::path device = Sys() / "devices" / "pci0000:00" / "usb1" / usb;
    Write(device / "idVendor", vendor);
    Write(device / "idProduct", product);
    // Without a name there is no product file at all, which is how a device without that string
    // looks. The finding then shows an empty product.
    if (!name.empty()) Write(device / "product", name);
    // Every USB device gets this number, so the udev entry c189:1 speaks of whichever device the
    // case has added.
    Write(device / "dev", "189:1");
    // The interface starts without a tty below it. The brltty cases rest on this: an adapter whose
    // tty is missing is what they look for.
    fs::create_directories(device / (usb + ":1.0"));
    // Device and interface are listed side by side in this one folder, so a reader has to tell 1-2
    // from 1-2:1.0.
    fs::create_directory_symlink(device, Sys() / "bus" / "usb" / "devices" / usb);
    fs::create_directory_symlink(device / (usb + ":1.0"),
                                 Sys() / "bus" / "usb" / "devices" / (usb + ":1.0"));
    return device;
  }

  // A usb-serial adapter: 1-2:1.0/ttyUSB0 is the port, 1-2:1.0/ttyUSB0/tty/ttyUSB0
  // the tty (device number 188:0), and its device file in dev/.
  fs::path AddUsbSerial(const std::string& tty, const std::string& usb = "1-2",
                        const std::string& vendor = "0403", const std::string& product = "6001") {
    // The vendor and product default to 0403:6001, which is the ID the ModemManager cases expect
    // in their lines.
    const fs::path device = AddUsbDevice(usb, vendor, product, "FT232R USB UART");
    const fs::path port = device / (usb + ":1.0") / tty;
    AddTty(tty, port, port / "tty" / tty);
    // A second way to the same port folder, beside class/tty/NAME/device. The latency timer cases
    // tell by the reported path which of the two was taken.
    fs::create_directory_symlink(port, Sys() / "bus" / "usb-serial" / "devices" / tty);
    AddDeviceFile(tty);
    return port;
  }

  // An ACM adapter: the tty sits right under the interface.
  void AddAcm(const std::string& tty) {
    const fs::path device = AddUsbDevice("2-1", "2341", "0043", "");
    // Here the interface itself is the port, so the way up from the tty's device link to the USB
    // device is one folder shorter than for usb-serial. The check has to manage both depths.
    const fs::path interface = device / "2-1:1.0";
    AddTty(tty, interface, interface / "tty" / tty);
    AddDeviceFile(tty);
  }

  // A built-in port, not on USB.
  void AddBuiltIn(const std::string& tty) {
    // No folder above this one has an idVendor file, so climbing up from the port never meets a
    // USB device.
    const fs::path port = Sys() / "devices" / "platform" / "serial8250" / tty;
    AddTty(tty, port, port / "tty" / tty);
    AddDeviceFile(tty);
  }

  // Expects the port folder that AddUsbSerial returns. The one file written there is also seen
  // through both links to the port.
  void SetLatencyTimer(const fs::path& port, const std::string& value) {
    Write(port / "latency_timer", value);
  }

  // /proc/PID with its name and the files it has open (fd 3, 4, ...).
  fs::path AddProcess(int pid, const std::string& name, const std::vector<std::string>& open = {}) {
    const fs::path folder = root_.Path() / "proc" / std::to_string(pid);
    Write(folder / "comm", name);
    fs::create_directories(folder / "fd");
    fs::create_directories(folder / "fdinfo");
    // The numbers 0 to 2 are left to the standard streams. A file named twice in the list gets two
    // descriptors, as when a program opens it twice.
    int fd = 3;
    for (const std::string& file : open) {
      // A symlink's target need not exist, so a case can also give a process a file that is gone.
      fs::create_symlink(file, folder / "fd" / std::to_string(fd));
      // The flags are octal, and 02 is O_RDWR. There is no tty-index line, which marks these as
      // something other than the master side of a pseudo-terminal.
      Write(folder / "fdinfo" / std::to_string(fd), "pos:\t0\nflags:\t02\n");
      ++fd;
    }
    return folder;
  }

  // A master side of /dev/pts/INDEX open in process `process`, as fd 9.
  void AddPtyMaster(const fs::path& process, int index) {
    // Every master is a link to the same ptmx file, so the link alone does not tell which terminal
    // it drives. Only the tty-index written below does, such as 3 for pts/3.
    Write(Dev("ptmx"), "");
    // Descriptor 9 is free as long as AddProcess was given at most six files, which take 3 to 8. A
    // second master in the same process would clash with the first.
    fs::create_symlink(Dev("ptmx"), process / "fd" / "9");
    Write(process / "fdinfo" / "9", "pos:\t0\nflags:\t02\ntty-index:\t" + std::to_string(index));
  }

  // The entry is named as udev names it: c and the device number, as in c188:0, or + with
  // subsystem and name, as in +usb:1-3:1.0. Properties are the lines that start with E:.
  void AddUdevEntry(const std::string& entry, const std::string& lines) {
    Write(root_.Path() / "udev" / "data" / entry, lines);
  }

  // Open to the cases, which change the user, the own process or the group lookup before the check
  // runs.
  AdapterCheckSetup setup;
  GroupEntry group{"dialout", {}};

 private:
  void AddTty(const std::string& tty, const fs::path& port, const fs::path& ttyFolder) {
    // Comes before the links, since the tty folder lies below the port and making it creates the
    // port as well. Both links then have a folder to lead to.
    fs::create_directories(ttyFolder);
    // Searching from position 0 makes this a test for the prefix. Names such as ttyACM0 and ttyS0
    // get 166:0, so c188:0 in the udev data fits usb-serial ttys only.
    Write(ttyFolder / "dev", tty.rfind("ttyUSB", 0) == 0 ? "188:0" : "166:0");
    fs::create_directory_symlink(port, ttyFolder / "device");
    fs::create_directory_symlink(ttyFolder, Sys() / "class" / "tty" / tty);
  }

  testing::TempFolder root_;
};

// There is no default label, so a compiler that warns about unhandled enumerators points here when
// a problem is added. The question mark is reached just for a value outside the list.
const char* ProblemName(AdapterProblem problem) {
  switch (problem) {
    case AdapterProblem::TakenByBrltty:
      return "brltty";
    case AdapterProblem::NotInGroup:
      return "not in group";
    case AdapterProblem::NoAccess:
      return "no access";
    case AdapterProblem::InUse:
      return "in use";
    case AdapterProblem::ModemManagerProbes:
      return "ModemManager";
    case AdapterProblem::LatencyTimer:
      return "latency timer";
  }
  return "?";
}

// A finding as one line with what its fix needs: "ttyUSB0: in use minicom 321".
std::string Line(const std::string& subject, const AdapterFinding& f, const FakeSystem& system) {
  std::string line = subject + ": " + ProblemName(f.problem);
  // Prints only the fields that matter for the problem at hand. Others that the check also fills
  // in, such as the USB ID of a port in use, do not show and need a test of their own.
  switch (f.problem) {
    case AdapterProblem::TakenByBrltty:
      line += " " + f.usbId + " '" + f.product + "' pid " + std::to_string(f.pid);
      break;
    case AdapterProblem::NotInGroup:
      // The suffix separates a user who still has to be added to the group from one who was added
      // but whose session does not have it yet.
      line += " " + f.group + (f.memberSinceLogin ? " since login" : "");
      break;
    case AdapterProblem::NoAccess:
      line += " " + f.group;
      break;
    case AdapterProblem::InUse:
      line += " " + f.processName + " " + std::to_string(f.pid);
      break;
    case AdapterProblem::ModemManagerProbes:
      line += " " + f.usbId;
      break;
    case AdapterProblem::LatencyTimer:
      // Made relative to the fake sysfs, so that the temporary folder's name stays out of the
      // expected text. The step is purely lexical: links are not resolved, and the line shows the
      // path the check really chose.
      line += " " + std::to_string(f.latencyTimerMs) + " " +
              fs::path(f.timerFile).lexically_relative(system.Sys()).string();
      break;
  }
  return line;
}

// The whole report, a line per finding and one for a device without any.
std::vector<std::string> Lines(const AdapterCheckReport& report, const FakeSystem& system) {
  std::vector<std::string> lines;
  for (const CheckedDevice& d : report.devices) {
    // Only the last part of the path is kept, so dev/pts/3 appears as 3.
    const std::string name = fs::path(d.device).filename().string();
    if (!d.exists) lines.push_back(name + ": missing");
    // Needs the device to exist, so a missing one gives its own line and is not called clean as
    // well.
    if (d.exists && d.findings.empty()) lines.push_back(name + ": clean");
    for (const AdapterFinding& f : d.findings) lines.push_back(Line(name, f, system));
  }
  // These findings belong to no tty the report could list, so they are named by their USB device,
  // such as 1-2, and follow those of the devices.
  for (const AdapterFinding& f : report.adapters) lines.push_back(Line(f.device, f, system));
  return lines;
}

// One situation and the lines it must give. The order of the expected lines counts, as the lists
// are compared whole.
struct CheckCase {
  const char* name;
  std::function<void(FakeSystem&)> build;
  std::vector<std::string> devices;  // names under dev/
  std::vector<std::string> expected;
  // Stands last with a default, so most cases can leave it out and have only the devices they name
  // checked.
  bool alsoUsbTtys = false;
};

// GoogleTest finds this by its name and argument type and prints the case's name with a failure
// instead of the bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class AdapterCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(AdapterCheck, FindsWhatStandsInTheWay) {
  FakeSystem system;
  // Runs before the paths are made and the check starts, so whatever the case changes in the setup
  // is in force.
  GetParam().build(system);
  std::vector<std::string> devices;
  for (const std::string& name : GetParam().devices) devices.push_back(system.Dev(name));
  const AdapterCheckReport report = CheckAdapters(devices, system.setup, GetParam().alsoUsbTtys);
  EXPECT_EQ(Lines(report, system), GetParam().expected);
  // Clean() is worked out from the expected lines instead of being stated per case. A missing
  // device leaves the report clean, and so does an empty list, for which all_of gives true.
  EXPECT_EQ(report.Clean(), std::all_of(GetParam().expected.begin(), GetParam().expected.end(),
                                        [](const std::string& line) {
                                          return line.find(": clean") != std::string::npos ||
                                                 line.find(": missing") != std::string::npos;
                                        }));
}

// The last argument makes each case's name part of the test's name, so the names have to be unique
// and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdapterCheck,
    ::testing::Values(
        // Nothing in the way.
        CheckCase{"clean_usb_adapter",
                  [](FakeSystem& s) { s.SetLatencyTimer(s.AddUsbSerial("ttyUSB0"), "1"); },
                  {"ttyUSB0"},
                  {"ttyUSB0: clean"}},
        CheckCase{"clean_acm_and_built_in_port",
                  [](FakeSystem& s) {
                    // Added in the opposite order to the one asked for, so the expected lines show
                    // that the report follows the caller's order.
                    s.AddAcm("ttyACM0");
                    s.AddBuiltIn("ttyS0");
                  },
                  {"ttyS0", "ttyACM0"},
                  {"ttyS0: clean", "ttyACM0: clean"}},
        CheckCase{"missing_device", [](FakeSystem&) {}, {"ttyUSB9"}, {"ttyUSB9: missing"}},
        // The ttys sysfs shows on USB are checked when asked for, after the
        // devices given and without checking one twice; otherwise the devices
        // given only.
        CheckCase{"usb_ttys_found_in_sysfs",
                  [](FakeSystem& s) {
                    // ttyUSB0 is both asked for and on USB, yet expected once. ttyACM0 comes in
                    // through sysfs alone, after the two given.
                    s.AddUsbSerial("ttyUSB0");
                    s.AddAcm("ttyACM0");
                    s.AddBuiltIn("ttyS0");
                  },
                  {"ttyS0", "ttyUSB0"},
                  {"ttyS0: clean", "ttyUSB0: clean", "ttyACM0: clean"},
                  true},
        CheckCase{"the_device_asked_for_only",
                  [](FakeSystem& s) {
                    s.AddUsbSerial("ttyUSB0");
                    s.AddBuiltIn("ttyS0");
                  },
                  {"ttyS0"},
                  {"ttyS0: clean"}},

        // brltty.
        CheckCase{"brltty_running_and_adapter_without_tty",
                  [](FakeSystem& s) {
                    // Three things come together here: a serial chip's ID, no tty below the
                    // interface and a running brltty. The cases that follow take away one of them
                    // at a time.
                    s.AddUsbDevice("1-2", "1a86", "7523", "USB Serial");
                    s.AddProcess(900, "brltty");
                  },
                  {},
                  {"1-2: brltty 1a86:7523 'USB Serial' pid 900"}},
        CheckCase{"brltty_rule_marked_the_adapter",
                  [](FakeSystem& s) {
                    s.AddUsbDevice("1-3", "10c4", "ea60", "CP2102 USB to UART Bridge Controller");
                    // The mark is on the USB device itself, by its number 189:1. No brltty process
                    // runs, so the finding rests on the mark and has pid 0.
                    s.AddUdevEntry("c189:1", "E:BRLTTY_BRAILLE_DRIVER=sk\nE:DEVTYPE=usb_device");
                  },
                  {},
                  {"1-3: brltty 10c4:ea60 'CP2102 USB to UART Bridge Controller' pid 0"}},
        CheckCase{"brltty_rule_marked_the_interface",
                  [](FakeSystem& s) {
                    s.AddUsbDevice("1-3", "1a86", "7523", "");
                    // The same property on the interface's entry, found by name since an interface
                    // has no device number. An empty product must not hide the finding.
                    s.AddUdevEntry("+usb:1-3:1.0", "E:BRLTTY_BRAILLE_DRIVER=bm");
                  },
                  {},
                  {"1-3: brltty 1a86:7523 '' pid 0"}},
        CheckCase{"brltty_running_but_the_adapter_has_its_tty",
                  [](FakeSystem& s) {
                    // The same chip and the same brltty as in the first of these cases, but the
                    // tty is there, so nothing has taken the adapter away.
                    s.AddUsbSerial("ttyUSB0", "1-2", "1a86", "7523");
                    s.AddProcess(900, "brltty");
                  },
                  {"ttyUSB0"},
                  {"ttyUSB0: clean"}},
        CheckCase{"brltty_running_with_a_braille_display_of_its_own",
                  [](FakeSystem& s) {
                    // No tty and a running brltty again, but this device is not a serial chip. A
                    // lacking tty alone must not count, or every braille display would be
                    // reported.
                    s.AddUsbDevice("1-4", "1c71", "c005", "Brailliant");
                    s.AddProcess(900, "brltty");
                  },
                  {},
                  {}},
        CheckCase{"serial_chip_without_tty_and_no_brltty",
                  [](FakeSystem& s) { s.AddUsbDevice("1-2", "1a86", "7523", "USB Serial"); },
                  {},
                  {}},

        // ModemManager.
        CheckCase{"modemmanager_free_to_probe",
                  [](FakeSystem& s) {
                    // No latency_timer file is written, so the ModemManager finding stands alone.
                    s.AddUsbSerial("ttyUSB0");
                    s.AddProcess(700, "ModemManager");
                  },
                  {"ttyUSB0"},
                  {"ttyUSB0: ModemManager 0403:6001"}},
        CheckCase{"modemmanager_told_to_ignore_the_device",
                  [](FakeSystem& s) {
                    s.AddUsbSerial("ttyUSB0");
                    s.AddProcess(700, "ModemManager");
                    // The entry is that of the tty, 188:0. The candidate property beside it must
                    // not outweigh the one that says to ignore.
                    s.AddUdevEntry("c188:0", "E:ID_MM_CANDIDATE=1\nE:ID_MM_DEVICE_IGNORE=1");
                  },
                  {"ttyUSB0"},
                  {"ttyUSB0: clean"}},
        CheckCase{"modemmanager_told_to_ignore_the_port_on_the_usb_device",
                  [](FakeSystem& s) {
                    s.AddUsbSerial("ttyUSB0");
                    s.AddProcess(700, "ModemManager");
                    // Here the tty has no entry of its own, so the property is found only by
                    // looking at the USB device above it too.
                    s.AddUdevEntry("c189:1", "E:ID_MM_PORT_IGNORE=1");
                  },
                  {"ttyUSB0"},
                  {"ttyUSB0: clean"}},
        CheckCase{"modemmanager_ignore_property_set_to_0",
                  [](FakeSystem& s) {
                    s.AddUsbSerial("ttyUSB0");
                    s.AddProcess(700, "ModemManager");
                    // The property being there is not enough: with the value 0 it does not tell
                    // ModemManager to ignore anything.
                    s.AddUdevEntry("c188:0", "E:ID_MM_DEVICE_IGNORE=0");
                  },
                  {"ttyUSB0"},
                  {"ttyUSB0: ModemManager 0403:6001"}},
        CheckCase{"modemmanager_leaves_a_built_in_port",
                  [](FakeSystem& s) {
                    s.AddBuiltIn("ttyS0");
                    s.AddProcess(700, "ModemManager");
                  },
                  {"ttyS0"},
                  {"ttyS0: clean"}},
        CheckCase{"modemmanager_not_running",
                  [](FakeSystem& s) {
                    s.AddUsbSerial("ttyUSB0");
                    // Another program whose name also ends in Manager must not be taken for
                    // ModemManager.
                    s.AddProcess(700, "NetworkManager");
                  },
                  {"ttyUSB0"},
                  {"ttyUSB0: clean"}},

        // The device's group and mode.
        CheckCase{"not_in_the_group",
                  [](FakeSystem& s) { s.AddDeviceFile("ttyS0", fs::perms(0660)); },
                  {"ttyS0"},
                  {"ttyS0: not in group dialout"}},
        CheckCase{"added_to_the_group_after_logging_in",
                  [](FakeSystem& s) {
                    s.AddDeviceFile("ttyS0", fs::perms(0660));
                    // The group database already lists the user, while the user's own groups still
                    // lack the file's gid. That difference is what gives the words since login.
                    s.group.members = {"pi", "camera"};
                  },
                  {"ttyS0"},
                  {"ttyS0: not in group dialout since login"}},
        CheckCase{"in_the_group",
                  [](FakeSystem& s) {
                    s.AddDeviceFile("ttyS0", fs::perms(0660));
                    // A new file normally gets the effective group of the process that makes it,
                    // so this puts the user into the file's group.
                    s.setup.user.groups.push_back(::getegid());
                  },
                  {"ttyS0"},
                  {"ttyS0: clean"}},
        CheckCase{"in_the_group_that_may_only_read",
                  [](FakeSystem& s) {
                    // The user is in the group already, but 0640 lets it only read. Joining the
                    // group would not help, hence no access instead of not in group.
                    s.AddDeviceFile("ttyS0", fs::perms(0640));
                    s.setup.user.groups.push_back(::getegid());
                  },
                  {"ttyS0"},
                  {"ttyS0: no access dialout"}},
        CheckCase{"no_one_but_the_owner",
                  [](FakeSystem& s) { s.AddDeviceFile("ttyS0", fs::perms(0600)); },
                  {"ttyS0"},
                  {"ttyS0: no access dialout"}},
        CheckCase{"the_owner",
                  [](FakeSystem& s) {
                    s.AddDeviceFile("ttyS0", fs::perms(0600));
                    // Makes the user the owner of the file, so the owner's bits in 0600 apply and
                    // the group no longer matters.
                    s.setup.user.uid = ::geteuid();
                  },
                  {"ttyS0"},
                  {"ttyS0: clean"}},
        CheckCase{"root",
                  [](FakeSystem& s) {
                    s.AddDeviceFile("ttyS0", fs::perms(0600));
                    // The uid 0 passes whatever the mode says.
                    s.setup.user = {0, "root", {0}};
                  },
                  {"ttyS0"},
                  {"ttyS0: clean"}},
        CheckCase{"group_without_a_name",
                  [](FakeSystem& s) {
                    s.AddDeviceFile("ttyS0", fs::perms(0660));
                    // With no entry for the group, the finding falls back on the gid written as a
                    // number.
                    s.setup.groupOf = [](unsigned) { return std::optional<GroupEntry>(); };
                  },
                  {"ttyS0"},
                  {"ttyS0: not in group " + std::to_string(::getegid())}},

        // The latency timer.
        CheckCase{"latency_timer_16_ms",
                  [](FakeSystem& s) { s.SetLatencyTimer(s.AddUsbSerial("ttyUSB0"), "16"); },
                  {"ttyUSB0"},
                  {"ttyUSB0: latency timer 16 bus/usb-serial/devices/ttyUSB0/latency_timer"}},
        CheckCase{"latency_timer_beside_the_port_only",
                  [](FakeSystem& s) {
                    s.SetLatencyTimer(s.AddUsbSerial("ttyUSB0"), "2");
                    // Removes the link only, not the port folder behind it. The timer can then be
                    // reached just through the tty's device link, which the expected path shows.
                    // The value 2 is reported too, while 1 is clean.
                    fs::remove(s.Sys() / "bus" / "usb-serial" / "devices" / "ttyUSB0");
                  },
                  {"ttyUSB0"},
                  {"ttyUSB0: latency timer 2 class/tty/ttyUSB0/device/latency_timer"}},
        CheckCase{"latency_timer_that_is_no_number",
                  [](FakeSystem& s) { s.SetLatencyTimer(s.AddUsbSerial("ttyUSB0"), "sixteen"); },
                  {"ttyUSB0"},
                  {"ttyUSB0: clean"}},

        // Another process.
        CheckCase{"in_use_by_another_program",
                  [](FakeSystem& s) {
                    s.AddUsbSerial("ttyUSB0");
                    // The port is the second of its open files, so the search must go past the
                    // first. The bash process shares /dev/null with it and must not be named.
                    s.AddProcess(321, "minicom", {"/dev/null", s.Dev("ttyUSB0")});
                    s.AddProcess(322, "bash", {"/dev/null"});
                  },
                  {"ttyUSB0"},
                  {"ttyUSB0: in use minicom 321"}},
        CheckCase{"open_in_the_checking_process_only",
                  [](FakeSystem& s) {
                    s.AddUsbSerial("ttyUSB0");
                    s.AddProcess(55, "tovrex-cli", {s.Dev("ttyUSB0")});
                    // The process does hold the port, and only its being the checking one keeps it
                    // out of the report.
                    s.setup.ownPid = 55;
                  },
                  {"ttyUSB0"},
                  {"ttyUSB0: clean"}},
        CheckCase{"pseudo_terminal_held_by_its_other_end",
                  [](FakeSystem& s) {
                    s.AddDeviceFile("pts/3");
                    // The process has the slave open as well, yet its master has index 3, the same
                    // terminal. That makes it the other end and not a competing user.
                    s.AddPtyMaster(s.AddProcess(400, "camera-emulator", {s.Dev("pts/3")}), 3);
                  },
                  {"pts/3"},
                  {"3: clean"}},
        CheckCase{"pseudo_terminal_held_by_another_program",
                  [](FakeSystem& s) {
                    s.AddDeviceFile("pts/3");
                    s.AddPtyMaster(s.AddProcess(400, "camera-emulator", {s.Dev("pts/3")}), 3);
                    // This process has a master too, but for terminal 4. Only a master with the
                    // matching index excuses a holder of pts/3, so it is reported.
                    s.AddPtyMaster(s.AddProcess(401, "screen", {s.Dev("pts/3")}), 4);
                  },
                  {"pts/3"},
                  {"3: in use screen 401"}},
        CheckCase{"several_programs",
                  [](FakeSystem& s) {
                    s.AddBuiltIn("ttyS0");
                    s.AddProcess(10, "agetty", {s.Dev("ttyS0")});
                    // Two descriptors on the same port in one process give one finding, not two.
                    s.AddProcess(11, "cat", {s.Dev("ttyS0"), s.Dev("ttyS0")});
                  },
                  {"ttyS0"},
                  {"ttyS0: in use agetty 10", "ttyS0: in use cat 11"}},

        // Everything at once, in the order the fixes are best done.
        CheckCase{"every_finding_of_one_device",
                  [](FakeSystem& s) {
                    s.SetLatencyTimer(s.AddUsbSerial("ttyUSB0"), "16");
                    // Must follow AddUsbSerial, which sets the device file to 0666.
                    fs::permissions(s.Dev("ttyUSB0"), fs::perms(0660));
                    // One process causes two findings: it has the port open now, and it is free to
                    // probe it again later.
                    s.AddProcess(700, "ModemManager", {s.Dev("ttyUSB0")});
                  },
                  {"ttyUSB0"},
                  {"ttyUSB0: not in group dialout", "ttyUSB0: in use ModemManager 700",
                   "ttyUSB0: ModemManager 0403:6001",
                   "ttyUSB0: latency timer 16 bus/usb-serial/devices/ttyUSB0/latency_timer"}},

        // What /proc and sysfs may hold besides: nothing that misleads.
        CheckCase{"odd_entries",
                  [](FakeSystem& s) {
                    s.AddBuiltIn("ttyS0");
                    // Not a number, so not a process to look at, just like the plain file uptime
                    // below.
                    FakeSystem::Write(s.setup.proc + "/self/comm", "x");
                    FakeSystem::Write(s.setup.proc + "/uptime", "1.0 1.0");
                    // A process without an fd folder has to be passed over without ending the
                    // search.
                    FakeSystem::Write(s.setup.proc + "/77/comm", "no-fd-folder");
                    // An empty name and a link to a file that does not exist: neither may match
                    // the port or stop the check.
                    s.AddProcess(78, "", {s.Dev("gone")});
                    FakeSystem::Write(s.Sys() / "bus" / "usb" / "devices" / "usb9", "");
                    // A tty with neither a dev file nor a device link.
                    fs::create_directories(s.Sys() / "class" / "tty" / "tty0");
                  },
                  {"ttyS0"},
                  {"ttyS0: clean"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdapterCheckDevices, LinkIsToldByItsNameAndCheckedOnce) {
  FakeSystem system;
  system.AddUsbSerial("ttyUSB0");
  system.AddProcess(321, "minicom", {system.Dev("ttyUSB0")});
  const std::string byId = system.Dev("usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");
  fs::create_symlink(system.Dev("ttyUSB0"), byId);
  // The link comes first and its target second. Both lead to one file, so a single device is
  // expected, under the path given first.
  const AdapterCheckReport report = CheckAdapters({byId, system.Dev("ttyUSB0")}, system.setup);
  ASSERT_EQ(report.devices.size(), 1u);
  EXPECT_EQ(report.devices[0].device, byId);
  // Compared in canonical form because the temporary folder may itself lie behind a link.
  EXPECT_EQ(report.devices[0].real, fs::canonical(system.Dev("ttyUSB0")).string());
  ASSERT_EQ(report.devices[0].findings.size(), 1u);
  EXPECT_EQ(report.devices[0].findings[0].problem, AdapterProblem::InUse);
  EXPECT_EQ(report.devices[0].findings[0].device, byId);
  // Filled in for a port in use as well, although that finding's line in the table above does not
  // print it.
  EXPECT_EQ(report.devices[0].findings[0].usbId, "0403:6001");
  EXPECT_EQ(report.devices[0].findings[0].product, "FT232R USB UART");
}

// The check of this machine: a pseudo-terminal this test holds is in use by
// nobody else, and becomes so once a child process holds it too.
TEST(AdapterCheckDevices, RealPseudoTerminalOpenInAChild) {
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  // The slave can be opened only after grantpt and unlockpt, in this order.
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  // Copied into a string at once, as ptsname may reuse its buffer on a later call.
  const std::string slave = ::ptsname(master);
  const int held = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(held, 0);
  AdapterCheckSetup setup = ThisProcessCheckSetup();
  EXPECT_EQ(setup.ownPid, ::getpid());
  AdapterCheckReport report = CheckAdapters({slave}, setup);
  ASSERT_EQ(report.devices.size(), 1u);
  EXPECT_TRUE(report.devices[0].findings.empty());

  // Seen from another process, this one holds the master side and the
  // slave: the other end, no other user.
  setup.ownPid = 0;
  report = CheckAdapters({slave}, setup);
  EXPECT_TRUE(report.devices[0].findings.empty());

  // The pipe tells the parent when the child is ready; without it the check could run before the
  // child has closed its master.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // The child inherits both ends of the terminal and closes the master. Holding the slave alone is
  // what makes it another user instead of the other end.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(master);
    ::close(ready[0]);
    (void)::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  // Waits for the child's byte. The parent has closed its own writing end, so a child that died
  // early would give 0 here and not a wait without end.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  report = CheckAdapters({slave}, ThisProcessCheckSetup());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(held);
  ::close(master);
  // Looked at after the child is killed and reaped, so that a failure here leaves no paused
  // process behind.
  ASSERT_EQ(report.devices[0].findings.size(), 1u);
  EXPECT_EQ(report.devices[0].findings[0].problem, AdapterProblem::InUse);
  EXPECT_EQ(report.devices[0].findings[0].pid, child);
}

}  // namespace
}  // namespace tovrex
