/*
 * Looks through sysfs, /proc, the udev database and the device files for what keeps a serial port
 * from working well. CheckAdapters first gathers the devices, each real path once, then takes a
 * single picture of the running processes that all later checks share. CheckDevice copies a base
 * finding, filled with the device and its USB marks, for each problem it meets, while
 * AdaptersTakenByBrltty goes through the USB devices themselves, since those adapters have no tty
 * to start from. The small helpers answer with an empty or absent value when something cannot be
 * read, and the checks then go on without it.
 */
#include "platform/adapter_check.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "platform/system_files.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

// USB serial chips whose adapters brltty's udev rule takes for braille
// displays: CH340/CH341, CP210x, FTDI and PL2303, the chips of most adapters.
constexpr std::array<const char*, 16> kSerialChips = {
    "1a86:7523", "1a86:7522", "1a86:5523", "1a86:55d4", "10c4:ea60", "10c4:ea70",
    "10c4:ea71", "10c4:ea80", "0403:6001", "0403:6010", "0403:6011", "0403:6014",
    "0403:6015", "067b:2303", "067b:23a3", "067b:23d3"};

std::string ReadSmall(const fs::path& file) { return SystemFileText(file.string()); }

std::string FirstLine(const fs::path& file) { return SystemFileLine(file.string()); }

// At most nine digits pass, so that std::stoi on a text accepted here cannot overflow an int
// (999999999 still fits).
bool AllDigits(const std::string& text) {
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<int> NumberIn(const fs::path& file) { return SystemFileNumber(file.string()); }

// The lines of a small file: a udev database entry ("E:NAME=value" for the
// properties), an fdinfo file.
std::vector<std::string> FileLines(const fs::path& file) {
  std::vector<std::string> lines;
  const std::string text = ReadSmall(file);
  std::size_t start = 0;
  while (start < text.size()) {
    // A last line without a line end is still taken, and a line end at the very end of the text
    // adds no empty line.
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Whether a property is set to something other than "0".
bool PropertyOn(const std::vector<std::string>& lines, const std::string& name) {
  const std::string start = "E:" + name + "=";
  for (const std::string& line : lines) {
    if (line.rfind(start, 0) != 0) continue;
    const std::string value = line.substr(start.size());
    if (!value.empty() && value != "0") return true;
  }
  return false;
}

// The value does not matter here: a property set to "0" counts too, unlike in PropertyOn.
bool PropertyStarting(const std::vector<std::string>& lines, const std::string& prefix) {
  const std::string start = "E:" + prefix;
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

// The entries of a folder, by path; nothing when it cannot be read.
std::vector<fs::path> Entries(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code error;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  // An error while stepping ends the loop and leaves the entries read so far.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    entries.push_back(it->path());
  }
  // A folder is listed in no fixed order, so sorting keeps the order of findings steady. Paths
  // sort as text: process 10 comes before process 9.
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Falls back to the path as given when it cannot be resolved, so a device that is not there still
// has a path to be compared by.
fs::path RealPath(const fs::path& path) {
  std::error_code error;
  fs::path real = fs::canonical(path, error);
  return error ? path : real;
}

// What identifies an open file: the device it stands for, for a character
// device, otherwise its inode.
struct FileIdentity {
  bool known = false;
  bool character = false;
  dev_t rdev = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileIdentity& other) const {
    // An identity that could not be read equals nothing, not even another unread one; otherwise
    // two failed lookups would look like the same file.
    if (!known || !other.known || character != other.character) return false;
    // Device nodes are compared by device number, so two nodes for the same port at different
    // paths still match.
    return character ? rdev == other.rdev : dev == other.dev && ino == other.ino;
  }
};

// stat follows links, so for an entry of /proc/PID/fd this is the identity of the open file, not
// of the link. On failure known stays false.
FileIdentity IdentityOf(const fs::path& path) {
  FileIdentity identity;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return identity;
  identity.known = true;
  identity.character = S_ISCHR(info.st_mode);
  identity.rdev = info.st_rdev;
  identity.dev = info.st_dev;
  identity.ino = info.st_ino;
  return identity;
}

// One open descriptor of a process, reduced to what CheckInUse compares.
struct OpenFile {
  FileIdentity identity;
  int ptyIndex = -1;  // a pseudo-terminal's master side: the number of its /dev/pts device
};

// A process whose descriptors may not be read is kept with an empty files list, because its name
// alone serves to find ModemManager and brltty.
struct Process {
  int pid = 0;
  std::string name;
  std::vector<OpenFile> files;
};

// "tty-index:\t3" of a master side's fdinfo.
int PtyIndexIn(const fs::path& fdinfo) {
  for (const std::string& line : FileLines(fdinfo)) {
    const std::string start = "tty-index:";
    if (line.rfind(start, 0) != 0) continue;
    std::string value = line.substr(start.size());
    value.erase(0, value.find_first_not_of(" \t"));
    return AllDigits(value) ? std::stoi(value) : -1;
  }
  return -1;
}

// Every process /proc shows, with the files it has open where it may be
// looked at (the processes of other users are closed to anyone but root).
std::vector<Process> Processes(const std::string& proc, int ownPid) {
  std::vector<Process> processes;
  for (const fs::path& folder : Entries(proc)) {
    const std::string name = folder.filename().string();
    if (!AllDigits(name)) continue;
    Process p;
    p.pid = std::stoi(name);
    // The program's own hold on the port must not be reported as another user of it.
    if (p.pid == ownPid) continue;
    p.name = FirstLine(folder / "comm");
    for (const fs::path& fd : Entries(folder / "fd")) {
      OpenFile file;
      file.identity = IdentityOf(fd);
      // A descriptor may be closed between the listing and this look, or lead to something stat
      // cannot reach; it is left out.
      if (!file.identity.known) continue;
      std::error_code error;
      // All master sides are opened through the same ptmx device, so the identity cannot tell them
      // apart; only the index in fdinfo says which /dev/pts device belongs to this one.
      if (fs::read_symlink(fd, error).filename() == "ptmx") {
        file.ptyIndex = PtyIndexIn(folder / "fdinfo" / fd.filename());
      }
      p.files.push_back(file);
    }
    processes.push_back(std::move(p));
  }
  return processes;
}

// 0 can stand for "not running" since /proc has no process 0. The match is exact, and with several
// of the same name the first in the list is returned.
int PidNamed(const std::vector<Process>& processes, const std::string& name) {
  for (const Process& p : processes) {
    if (p.name == name) return p.pid;
  }
  return 0;
}

// /dev/pts/N: N; anything else -1.
int PtyIndexOf(const fs::path& real) {
  const std::string number = real.filename().string();
  if (real.parent_path().filename() != "pts" || !AllDigits(number)) return -1;
  return std::stoi(number);
}

std::string UsbIdOf(const fs::path& usbDevice) {
  return FirstLine(usbDevice / "idVendor") + ":" + FirstLine(usbDevice / "idProduct");
}

bool IsUsbDevice(const fs::path& folder) {
  std::error_code error;
  return fs::exists(folder / "idVendor", error) && fs::exists(folder / "idProduct", error);
}

// Where a tty sits on USB: the interface and the device above it.
struct UsbPlace {
  fs::path interface;  // "…/1-2/1-2:1.0"
  fs::path device;     // "…/1-2"
};

// Climbs from the tty's device folder towards the sysfs root until a folder has both USB id files.
// For ttyUSB0 the way may be 1-2/1-2:1.0/ttyUSB0, then 1-2/1-2:1.0, which is noted as the
// interface, then 1-2, which is the device. A tty that is not on USB reaches the root and gives
// nothing.
std::optional<UsbPlace> UsbPlaceOf(const std::string& sysfs, const std::string& ttyName) {
  std::error_code error;
  const fs::path port =
      fs::canonical(fs::path(sysfs) / "class" / "tty" / ttyName / "device", error);
  if (error) return std::nullopt;
  // The port's path has its links resolved, so the root must be resolved too, or the climb would
  // not recognise it as the place to stop.
  const fs::path top = fs::canonical(sysfs, error);
  if (error) return std::nullopt;
  UsbPlace place;
  for (fs::path at = port; at.has_relative_path() && at != top && at != at.parent_path();
       at = at.parent_path()) {
    if (IsUsbDevice(at)) {
      place.device = at;
      return place;
    }
    // A later match replaces an earlier one, so the folder with a colon nearest the USB device is
    // the one kept.
    if (at.filename().string().find(':') != std::string::npos) place.interface = at;
  }
  return std::nullopt;
}

// The udev database entry of a device with a device number ("188:0" in its
// "dev" file): data/c188:0.
fs::path UdevEntryOfNumber(const std::string& udev, const fs::path& sysfsFolder) {
  const std::string number = FirstLine(sysfsFolder / "dev");
  // A slash would turn the name into a path leading elsewhere than straight into data, so such a
  // number gives no entry. UdevLinesOf skips the empty path.
  if (number.empty() || number.find('/') != std::string::npos) return {};
  return fs::path(udev) / "data" / ("c" + number);
}

// ... and of a USB interface, which has none: data/+usb:1-2:1.0.
fs::path UdevEntryOfInterface(const std::string& udev, const fs::path& interface) {
  if (interface.empty()) return {};
  return fs::path(udev) / "data" / ("+usb:" + interface.filename().string());
}

// Joins the lines of several entries, so that a property counts whichever of them carries it.
std::vector<std::string> UdevLinesOf(const std::vector<fs::path>& entries) {
  std::vector<std::string> lines;
  for (const fs::path& entry : entries) {
    if (entry.empty()) continue;
    const std::vector<std::string> more = FileLines(entry);
    lines.insert(lines.end(), more.begin(), more.end());
  }
  return lines;
}

// usb-serial drivers put a folder such as ttyUSB0 straight below the interface, while the CDC ACM
// driver puts a tty folder there that holds ttyACM0; the prefix covers both.
bool HoldsTty(const fs::path& interface) {
  for (const fs::path& below : Entries(interface)) {
    const std::string name = below.filename().string();
    if (name == "tty" || name.rfind("tty", 0) == 0) return true;
  }
  return false;
}

std::optional<GroupEntry> SystemGroup(unsigned gid) {
  // The found entry's strings lie in this buffer, so they are copied into the GroupEntry before it
  // goes. A group too large for the 64 KiB makes the call fail, and CheckAccess then shows the
  // group's number instead of its name.
  std::vector<char> buffer(1 << 16);
  struct group entry {};
  struct group* found = nullptr;
  if (::getgrgid_r(static_cast<gid_t>(gid), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->gr_name == nullptr) {
    return std::nullopt;
  }
  GroupEntry group;
  group.name = found->gr_name;
  for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member) {
    group.members.emplace_back(*member);
  }
  return group;
}

// The access rule of the mode bits: the owner's bits for the owner, the
// group's for a member, the others' for everyone else; root may do anything.
void CheckAccess(const fs::path& device, const AdapterCheckSetup& setup,
                 std::vector<AdapterFinding>& findings, const AdapterFinding& base) {
  struct stat info {};
  // For root, or when the device cannot be looked at, there is nothing to judge and no finding.
  if (::stat(device.c_str(), &info) != 0 || setup.user.uid == 0) return;
  const mode_t mode = info.st_mode;
  const auto readWrite = [mode](mode_t read, mode_t write) {
    return (mode & read) != 0 && (mode & write) != 0;
  };
  const std::vector<unsigned>& groups = setup.user.groups;
  const bool inGroup = std::find(groups.begin(), groups.end(), info.st_gid) != groups.end();
  bool allowed = false;
  // Only one set of bits counts, the first that fits: an owner without read and write bits is
  // refused even if the group or everyone else has them.
  if (info.st_uid == setup.user.uid) {
    allowed = readWrite(S_IRUSR, S_IWUSR);
  } else if (inGroup) {
    allowed = readWrite(S_IRGRP, S_IWGRP);
  } else {
    allowed = readWrite(S_IROTH, S_IWOTH);
  }
  if (allowed) return;

  AdapterFinding finding = base;
  const std::optional<GroupEntry> group =
      setup.groupOf ? setup.groupOf(info.st_gid) : SystemGroup(info.st_gid);
  finding.group = group ? group->name : std::to_string(info.st_gid);
  // Joining the group must really help for NotInGroup. With mode 0660 a user who is neither owner
  // nor member gets it; with 0600 the group could not open the device either, so the result is
  // NoAccess, as it is for an owner whose own bits are missing.
  if (readWrite(S_IRGRP, S_IWGRP) && !inGroup && info.st_uid != setup.user.uid) {
    finding.problem = AdapterProblem::NotInGroup;
    // The groups of the running process were already found not to include this one, so a user
    // listed in the database has been added without this session having it. An unknown group or an
    // empty login name leaves this false.
    finding.memberSinceLogin = group && !setup.user.name.empty() &&
                               std::find(group->members.begin(), group->members.end(),
                                         setup.user.name) != group->members.end();
  } else {
    finding.problem = AdapterProblem::NoAccess;
  }
  findings.push_back(finding);
}

// Adds one finding for each process holding the device, so a port open in two programs gives two.
// Processes whose descriptors could not be read are not noticed here.
void CheckInUse(const fs::path& device, const fs::path& real, const std::vector<Process>& processes,
                std::vector<AdapterFinding>& findings, const AdapterFinding& base) {
  const FileIdentity identity = IdentityOf(device);
  if (!identity.known) return;
  // -1 for anything but /dev/pts/N, which switches off the master side test below; otherwise it
  // would match every file whose ptyIndex is still at its default of -1.
  const int ptyIndex = PtyIndexOf(real);
  for (const Process& p : processes) {
    const bool holds = std::any_of(p.files.begin(), p.files.end(),
                                   [&](const OpenFile& f) { return f.identity == identity; });
    // The process at the master side of a pseudo-terminal (an emulated
    // camera) holds its own other end: that is no other user of the port.
    const bool otherEnd =
        ptyIndex >= 0 && std::any_of(p.files.begin(), p.files.end(),
                                     [&](const OpenFile& f) { return f.ptyIndex == ptyIndex; });
    if (!holds || otherEnd) continue;
    AdapterFinding finding = base;
    finding.problem = AdapterProblem::InUse;
    finding.pid = p.pid;
    finding.processName = p.name;
    findings.push_back(finding);
  }
}

// Runs every check that starts from a device path. They are independent of each other, so one
// device can come back with several findings.
CheckedDevice CheckDevice(const std::string& given, const AdapterCheckSetup& setup,
                          const std::vector<Process>& processes) {
  CheckedDevice checked;
  checked.device = given;
  std::error_code error;
  checked.exists = fs::exists(given, error);
  // A missing device carries no findings, so Clean() does not count it; the caller learns of it
  // from exists.
  if (!checked.exists) return checked;

  const fs::path real = RealPath(given);
  checked.real = real.string();
  // sysfs knows the port by its kernel name, so the name comes from the resolved path: a link in
  // /dev/serial/by-id has to become ttyUSB0 first.
  const std::string name = real.filename().string();
  const fs::path ttyFolder = fs::path(setup.sysfs) / "class" / "tty" / name;
  const std::optional<UsbPlace> usb = UsbPlaceOf(setup.sysfs, name);

  AdapterFinding base;
  base.device = given;
  if (usb) {
    base.usbId = UsbIdOf(usb->device);
    base.product = FirstLine(usb->device / "product");
  }
  std::vector<AdapterFinding>& findings = checked.findings;
  CheckAccess(given, setup, findings, base);
  CheckInUse(given, real, processes, findings, base);

  // Only ports on USB are looked at here, and only while ModemManager runs. The ignore property
  // may sit on the tty, on the USB device or on the interface, so the entries of all three are
  // read, and either property set in any of them is enough.
  if (usb && PidNamed(processes, "ModemManager") != 0) {
    const std::vector<std::string> properties = UdevLinesOf(
        {UdevEntryOfNumber(setup.udev, ttyFolder), UdevEntryOfNumber(setup.udev, usb->device),
         UdevEntryOfInterface(setup.udev, usb->interface)});
    if (!PropertyOn(properties, "ID_MM_DEVICE_IGNORE") &&
        !PropertyOn(properties, "ID_MM_PORT_IGNORE")) {
      AdapterFinding finding = base;
      finding.problem = AdapterProblem::ModemManagerProbes;
      findings.push_back(finding);
    }
  }

  // The FTDI driver shows its timer under the usb-serial bus and beside the port.
  fs::path timerFile =
      fs::path(setup.sysfs) / "bus" / "usb-serial" / "devices" / name / "latency_timer";
  std::optional<int> timer = NumberIn(timerFile);
  if (!timer) {
    timerFile = ttyFolder / "device" / "latency_timer";
    timer = NumberIn(timerFile);
  }
  // A timer of 16 gives a finding, 1 gives none, and neither does a port without a timer file.
  // timerFile names the place that was actually read, so the front end can point to it.
  if (timer && *timer > 1) {
    AdapterFinding finding = base;
    finding.problem = AdapterProblem::LatencyTimer;
    finding.latencyTimerMs = *timer;
    finding.timerFile = timerFile.string();
    findings.push_back(finding);
  }
  return checked;
}

// USB devices of a serial chip none of whose interfaces has a tty, where
// brltty runs or its udev rule has marked the device.
std::vector<AdapterFinding> AdaptersTakenByBrltty(const AdapterCheckSetup& setup,
                                                  const std::vector<Process>& processes) {
  std::vector<AdapterFinding> findings;
  const int brltty = PidNamed(processes, "brltty");
  for (const fs::path& entry : Entries(fs::path(setup.sysfs) / "bus" / "usb" / "devices")) {
    const std::string name = entry.filename().string();
    // Interfaces such as 1-2:1.0 stand in the same folder as the devices; they are reached below
    // through their device.
    if (name.find(':') != std::string::npos) continue;  // an interface
    const fs::path device = RealPath(entry);
    if (!IsUsbDevice(device)) continue;
    const std::string usbId = UsbIdOf(device);
    if (std::find(kSerialChips.begin(), kSerialChips.end(), usbId) == kSerialChips.end()) continue;

    std::vector<fs::path> udevEntries{UdevEntryOfNumber(setup.udev, device)};
    bool tty = false;
    for (const fs::path& below : Entries(device)) {
      // The colon in the prefix matters: "1-2:" takes the interface 1-2:1.0 but not 1-2.1, a
      // device plugged into a hub at 1-2.
      if (below.filename().string().rfind(name + ":", 0) != 0) continue;
      tty = tty || HoldsTty(below);
      udevEntries.push_back(UdevEntryOfInterface(setup.udev, below));
    }
    // One tty on any interface is enough to show that a driver has the adapter, so a chip with
    // several ports is not reported for the others.
    if (tty) continue;
    const bool marked = PropertyStarting(UdevLinesOf(udevEntries), "BRLTTY_");
    // A missing tty alone proves little, as the driver may simply not be loaded; brltty has to be
    // running or its mark has to be in the udev database. With only the mark, the finding's pid is
    // 0.
    if (brltty == 0 && !marked) continue;

    AdapterFinding finding;
    finding.problem = AdapterProblem::TakenByBrltty;
    finding.device = name;
    finding.usbId = usbId;
    finding.product = FirstLine(device / "product");
    finding.pid = brltty;
    findings.push_back(finding);
  }
  return findings;
}

}  // namespace

bool AdapterCheckReport::Clean() const {
  return adapters.empty() && std::all_of(devices.begin(), devices.end(),
                                         [](const CheckedDevice& d) { return d.findings.empty(); });
}

AdapterCheckSetup ThisProcessCheckSetup() {
  AdapterCheckSetup setup;
  setup.ownPid = static_cast<int>(::getpid());
  // The effective ids are taken because the kernel judges the opening of a file by them.
  setup.user.uid = ::geteuid();
  // getgroups need not include the effective group, so it is added by itself; having it twice does
  // no harm to the search in CheckAccess.
  setup.user.groups.push_back(::getegid());
  // A size of 0 asks only for the number of groups. Should the second call fail, it returns -1 and
  // the loop below does not run.
  const int count = ::getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) setup.user.groups.push_back(groups[static_cast<std::size_t>(i)]);
  }
  std::vector<char> buffer(1 << 16);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_name != nullptr) {
    setup.user.name = found->pw_name;
  }
  return setup;
}

AdapterCheckReport CheckAdapters(const std::vector<std::string>& devices,
                                 const AdapterCheckSetup& setup, bool alsoUsbTtys) {
  std::vector<std::string> all;
  std::vector<fs::path> seen;
  // Compares resolved paths but keeps the spelling that came first: with a by-id link and
  // /dev/ttyUSB0 both given for one port, it is checked once, under the earlier of the two.
  const auto add = [&](const std::string& device) {
    const fs::path real = RealPath(device);
    if (std::find(seen.begin(), seen.end(), real) != seen.end()) return;
    seen.push_back(real);
    all.push_back(device);
  };
  for (const std::string& device : devices) add(device);
  // These come after the given devices, so a port the caller named keeps that name in the report.
  if (alsoUsbTtys) {
    for (const fs::path& tty : Entries(fs::path(setup.sysfs) / "class" / "tty")) {
      const std::string name = tty.filename().string();
      const fs::path node = fs::path(setup.dev) / name;
      std::error_code error;
      // sysfs may list a tty for which the device folder has no node; there would be nothing to
      // open, so it is passed over.
      if (UsbPlaceOf(setup.sysfs, name) && fs::exists(node, error)) add(node.string());
    }
  }

  // Read once for all devices: going through every descriptor is the costly part, and this way all
  // findings speak of the same moment.
  const std::vector<Process> processes = Processes(setup.proc, setup.ownPid);
  AdapterCheckReport report;
  for (const std::string& device : all)
    report.devices.push_back(CheckDevice(device, setup, processes));
  report.adapters = AdaptersTakenByBrltty(setup, processes);
  return report;
}

}  // namespace tovrex
