// Finding an adapter again after it went away, in a sysfs tree and a device
// folder the test builds: by its own path, by its by-id link whose target
// changed name, by its USB serial number; and what must not be taken for it.
#include "platform/adapter_return.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

// Plug and Unplug work in pairs: the same name, USB device and link name have to be given to both,
// or parts of the adapter stay behind.
class AdapterTree {
 public:
  // Both folders exist even when no adapter is plugged in, so a search then finds them empty and
  // not missing.
  AdapterTree() {
    fs::create_directories(Sys() / "class" / "tty");
    fs::create_directories(Dev() / "serial" / "by-id");
  }
  fs::path Sys() const { return root_ / "sys"; }
  fs::path Dev() const { return root_ / "dev"; }
  AdapterRoots Roots() const { return {Sys().string(), Dev().string()}; }

  // A USB serial adapter `name` on USB device `usb` with the serial number
  // `serial` (none when empty), its device file and, when `byId` is given,
  // its by-id link.
  void Plug(const std::string& name, const std::string& usb, const std::string& serial,
            const std::string& byId = "") {
    const fs::path device = Sys() / "devices" / "pci0000:00" / "usb1" / usb;
    Write(device / "idVendor", "0403");
    Write(device / "idProduct", "6001");
    // Without a serial number the file is left out, so only the name and the link can tell the
    // adapter.
    if (!serial.empty()) Write(device / "serial", serial);
    const fs::path port = device / (usb + ":1.0") / name;
    fs::create_directories(port);
    fs::create_directories(Sys() / "class" / "tty" / name);
    // The way from a tty name to its USB device: the link leads to the port, two folders below the
    // one that holds the serial number.
    fs::create_directory_symlink(port, Sys() / "class" / "tty" / name / "device");
    Write(Dev() / name, "");
    // Relative as udev writes it: from dev/serial/by-id two folders up is dev, so the target is
    // dev/NAME.
    if (!byId.empty()) fs::create_symlink("../../" + name, Dev() / "serial" / "by-id" / byId);
  }
  // Removing does not follow links, so the device link and the by-id link go without touching what
  // they point to.
  void Unplug(const std::string& name, const std::string& usb, const std::string& byId = "") {
    fs::remove_all(Sys() / "class" / "tty" / name);
    fs::remove_all(Sys() / "devices" / "pci0000:00" / "usb1" / usb);
    fs::remove(Dev() / name);
    if (!byId.empty()) fs::remove(Dev() / "serial" / "by-id" / byId);
  }
  std::string DevicePath(const std::string& name) const { return (Dev() / name).string(); }

 private:
  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << (text.empty() ? "" : "\n");
  }
  // Must be declared before root_, which is initialised from its path.
  testing::TempFolder temp_{"return"};
  fs::path root_ = temp_.Path();
};

constexpr const char* kById = "usb-FTDI_FT232R_USB_UART_A5XK3RJT-if00-port0";

// Every case starts from the same adapter, ttyUSB0 on USB device 1-2 with its link and serial
// number, and differs only in what happens then.
struct ReturnCase {
  const char* name;
  // What happens between the identity and the search.
  std::function<void(AdapterTree&)> meanwhile;
  // The device found, as a name in the device folder; empty: none.
  const char* found;
};

void PrintTo(const ReturnCase& c, std::ostream* os) { *os << c.name; }

class AdapterReturn : public ::testing::TestWithParam<ReturnCase> {};

TEST_P(AdapterReturn, FindsTheSameAdapterAndNoOther) {
  AdapterTree tree;
  tree.Plug("ttyUSB0", "1-2", "A5XK3RJT", kById);
  // Taken while the adapter is still plugged in, since its link and serial number cannot be read
  // once it is gone.
  const AdapterIdentity identity = IdentifyAdapter(tree.DevicePath("ttyUSB0"), tree.Roots());
  EXPECT_TRUE(identity.renamable);
  ASSERT_EQ(identity.byId.size(), 1u);
  EXPECT_EQ(identity.byId[0], kById);
  EXPECT_EQ(identity.serialNumber, "A5XK3RJT");

  GetParam().meanwhile(tree);
  const std::optional<std::string> found = FindAdapter(identity, tree.Roots());
  if (std::string(GetParam().found).empty()) {
    // The value is read only when the expectation fails, and then there is one.
    EXPECT_FALSE(found) << *found;
  } else {
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, tree.DevicePath(GetParam().found));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdapterReturn,
    ::testing::Values(ReturnCase{"StillThere", [](AdapterTree&) {}, "ttyUSB0"},
                      ReturnCase{"Away", [](AdapterTree& t) { t.Unplug("ttyUSB0", "1-2", kById); },
                                 ""},
                      ReturnCase{"BackUnderItsName",
                                 [](AdapterTree& t) {
                                   t.Unplug("ttyUSB0", "1-2", kById);
                                   // Back on another USB device, 1-3, so the place where it is
                                   // plugged in must not be part of what identifies it.
                                   t.Plug("ttyUSB0", "1-3", "A5XK3RJT", kById);
                                 },
                                 "ttyUSB0"},
                      ReturnCase{"BackUnderAnotherNameByItsLink",
                                 [](AdapterTree& t) {
                                   t.Unplug("ttyUSB0", "1-2", kById);
                                   // Comes back without a serial number, so the link is the only
                                   // thing that leads to the new name.
                                   t.Plug("ttyUSB1", "1-3", "", kById);
                                 },
                                 "ttyUSB1"},
                      ReturnCase{"BackUnderAnotherNameBySerialNumber",
                                 [](AdapterTree& t) {
                                   t.Unplug("ttyUSB0", "1-2", kById);
                                   // The opposite of the case before: no link this time, so only
                                   // the equal serial number gives it away.
                                   t.Plug("ttyUSB1", "1-3", "A5XK3RJT");
                                 },
                                 "ttyUSB1"},
                      ReturnCase{"AnotherAdapterOfTheSameKindIsNotIt",
                                 [](AdapterTree& t) {
                                   t.Unplug("ttyUSB0", "1-2", kById);
                                   // Vendor and product are the same, but serial number and link
                                   // both differ. The kind of adapter is not enough to take it for
                                   // the lost one.
                                   t.Plug("ttyUSB1", "1-3", "B7QQ0001",
                                          "usb-FTDI_FT232R_USB_UART_B7QQ0001-if00-port0");
                                 },
                                 ""},
                      ReturnCase{"AnotherAdapterTookItsName",
                                 [](AdapterTree& t) {
                                   t.Unplug("ttyUSB0", "1-2", kById);
                                   // The old path exists again, so a search that only looked for
                                   // the file would return the wrong adapter. The other serial
                                   // number rules it out.
                                   t.Plug("ttyUSB0", "1-3", "B7QQ0001");
                                 },
                                 ""},
                      ReturnCase{"ItsSysfsEntryBeforeItsDeviceFile",
                                 [](AdapterTree& t) {
                                   t.Unplug("ttyUSB0", "1-2", kById);
                                   t.Plug("ttyUSB1", "1-3", "A5XK3RJT");
                                   // Sysfs already shows the right serial number, but there is
                                   // nothing to open yet. The search must report none until the
                                   // device file is there.
                                   fs::remove(t.Dev() / "ttyUSB1");
                                 },
                                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdapterReturnNames, OnlyUsbStyleNamesMayComeBackUnderAnother) {
  AdapterTree tree;
  tree.Plug("ttyUSB0", "1-2", "A5XK3RJT", kById);
  // Opened through its by-id link: the path itself comes back, or nothing.
  const AdapterIdentity byLink =
      IdentifyAdapter((tree.Dev() / "serial" / "by-id" / kById).string(), tree.Roots());
  // A by-id path already stays the same when the tty name changes, so no other name is to be
  // searched for.
  EXPECT_FALSE(byLink.renamable);
  tree.Unplug("ttyUSB0", "1-2", kById);
  // The serial number matches and would be enough for an adapter opened as ttyUSB0. Here the link
  // has not come back, so nothing may be found.
  tree.Plug("ttyUSB1", "1-3", "A5XK3RJT");
  EXPECT_FALSE(FindAdapter(byLink, tree.Roots()));
  // A path outside the device folder has no links and no other name to come back under.
  EXPECT_TRUE(IdentifyAdapter("/tmp/camera-line", tree.Roots()).byId.empty());
  EXPECT_FALSE(IdentifyAdapter("/tmp/camera-line", tree.Roots()).renamable);
}

}  // namespace
}  // namespace tovrex
#endif
