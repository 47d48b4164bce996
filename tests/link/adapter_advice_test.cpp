// The words of the adapter check: each finding with the line that fixes it,
// in both languages, and the report as tovrex-cli ports --check prints it.
#include "link/adapter_advice.h"

#include <gtest/gtest.h>

#include <string>

namespace tovrex {
namespace {

// Fills the same fields whatever the problem, so the expected texts below can be traced to these
// values: 321 in the kill command, 16 in the latency text, dialout in the group texts. The helpers
// that follow change only what their case is about.
AdapterFinding Finding(AdapterProblem problem) {
  AdapterFinding f;
  f.problem = problem;
  f.device = "/dev/ttyUSB0";
  f.usbId = "0403:6001";
  f.product = "FT232R USB UART";
  f.group = "dialout";
  f.latencyTimerMs = 16;
  f.timerFile = "/sys/bus/usb-serial/devices/ttyUSB0/latency_timer";
  f.pid = 321;
  f.processName = "minicom";
  return f;
}

// One row of the table: a finding and a language go in, what and fix must come out word for word.
// The name becomes the end of the test's name, so it must be unique and hold only letters, digits
// and underscores.
struct AdviceCase {
  const char* name;
  AdapterFinding finding;
  Language language;
  std::string what;
  std::string fix;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AdviceCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const AdviceCase& c, std::ostream* os) { *os << c.name; }

class Advice : public ::testing::TestWithParam<AdviceCase> {};

// Both checks are non-fatal, so one run shows a mismatch in the description and in the fix
// together.
TEST_P(Advice, SaysWhatAndTheLineThatFixesIt) {
  const AdapterAdvice advice = AdviceFor(GetParam().finding, GetParam().language);
  EXPECT_EQ(advice.what, GetParam().what);
  EXPECT_EQ(advice.fix, GetParam().fix);
}

// Same problem as a plain NotInGroup, but the flag changes the advice: usermod is no longer
// needed, only a new login, or newgrp for a single terminal.
AdapterFinding SinceLogin() {
  AdapterFinding f = Finding(AdapterProblem::NotInGroup);
  f.memberSinceLogin = true;
  return f;
}

// A pid of 0 means that no process is named: the text then blames the udev rule and leaves the pid
// out, while the fix stays the same.
AdapterFinding BrlttyRuleOnly() {
  AdapterFinding f = Finding(AdapterProblem::TakenByBrltty);
  f.pid = 0;
  return f;
}

// With an empty name the words "a program without a name" take its place in both texts. The pid is
// still there, so the kill command stays usable.
AdapterFinding NamelessProcess() {
  AdapterFinding f = Finding(AdapterProblem::InUse);
  f.processName.clear();
  return f;
}

constexpr Language kEn = Language::English;
constexpr Language kJa = Language::Japanese;

// The texts are compared whole, so a change of wording, spacing or punctuation in the advice must
// be made here too. In the ModemManager rows the usbId 0403:6001 appears split at its colon, as
// idVendor and idProduct in the rule and joined by a hyphen in the name of the rules file.
// Commands are the same in both languages; only the words around them differ.
INSTANTIATE_TEST_SUITE_P(
    Findings, Advice,
    ::testing::Values(
        AdviceCase{"brltty_en", Finding(AdapterProblem::TakenByBrltty), kEn,
                   "no serial device: brltty, the braille display service (pid 321), has taken "
                   "this adapter",
                   "sudo apt remove brltty (unless you use a braille display), then plug the "
                   "adapter in again"},
        AdviceCase{"brltty_ja", Finding(AdapterProblem::TakenByBrltty), kJa,
                   "シリアルデバイスがありません: 点字ディスプレイのサービス brltty (pid 321) "
                   "がこのアダプタを取っています",
                   "sudo apt remove brltty を実行してから (点字ディスプレイを使っていなければ)、"
                   "アダプタを挿し直してください"},
        AdviceCase{"brltty_rule_en", BrlttyRuleOnly(), kEn,
                   "no serial device: the udev rule of brltty, the braille display service, has "
                   "taken this adapter",
                   "sudo apt remove brltty (unless you use a braille display), then plug the "
                   "adapter in again"},
        AdviceCase{"not_in_group_en", Finding(AdapterProblem::NotInGroup), kEn,
                   "you are not in the group dialout, which may use this device",
                   "sudo usermod -aG dialout $USER, then log out and in again"},
        AdviceCase{"not_in_group_ja", Finding(AdapterProblem::NotInGroup), kJa,
                   "このデバイスを使えるグループ dialout に入っていません",
                   "sudo usermod -aG dialout $USER を実行してから、ログインし直してください"},
        AdviceCase{"since_login_en", SinceLogin(), kEn,
                   "you were added to the group dialout, which may use this device, after you "
                   "logged in",
                   "log out and in again (or, in this terminal only: newgrp dialout)"},
        AdviceCase{"since_login_ja", SinceLogin(), kJa,
                   "このデバイスを使えるグループ dialout には、ログインした後で加えられました",
                   "ログインし直してください (この端末だけなら: newgrp dialout)"},
        AdviceCase{"no_access_en", Finding(AdapterProblem::NoAccess), kEn,
                   "neither you nor its group dialout may read and write this device",
                   "ask the administrator for read and write access (a udev rule that gives the "
                   "device MODE=\"0660\" and a group you are in)"},
        AdviceCase{"in_use_en", Finding(AdapterProblem::InUse), kEn, "in use by minicom (pid 321)",
                   "close minicom, or end it: kill 321"},
        AdviceCase{"in_use_ja", Finding(AdapterProblem::InUse), kJa,
                   "minicom (pid 321) が使っています",
                   "minicom を閉じるか、終了させてください: kill 321"},
        AdviceCase{"in_use_by_a_nameless_process_en", NamelessProcess(), kEn,
                   "in use by a program without a name (pid 321)",
                   "close a program without a name, or end it: kill 321"},
        AdviceCase{"modemmanager_en", Finding(AdapterProblem::ModemManagerProbes), kEn,
                   "ModemManager may probe this port: it sends modem commands to serial devices "
                   "that appear",
                   "echo 'ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", "
                   "ENV{ID_MM_DEVICE_IGNORE}=\"1\"' | sudo tee "
                   "/etc/udev/rules.d/77-mm-ignore-0403-6001.rules, then plug the adapter in "
                   "again"},
        AdviceCase{"modemmanager_ja", Finding(AdapterProblem::ModemManagerProbes), kJa,
                   "ModemManager がこのポートを調べることがあります "
                   "(現れたシリアルデバイスにモデムのコマンドを送ります)",
                   "echo 'ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", "
                   "ENV{ID_MM_DEVICE_IGNORE}=\"1\"' | sudo tee "
                   "/etc/udev/rules.d/77-mm-ignore-0403-6001.rules "
                   "を実行してから、アダプタを挿し直してください"},
        AdviceCase{"latency_timer_en", Finding(AdapterProblem::LatencyTimer), kEn,
                   "the latency timer is 16 ms: the end of every reply can come up to 16 ms late",
                   "echo 1 | sudo tee /sys/bus/usb-serial/devices/ttyUSB0/latency_timer (until "
                   "the adapter is plugged in again)"},
        AdviceCase{"latency_timer_ja", Finding(AdapterProblem::LatencyTimer), kJa,
                   "遅延タイマーが 16 ms です: 応答の終わりが最大 16 ms 遅れます",
                   "echo 1 | sudo tee /sys/bus/usb-serial/devices/ttyUSB0/latency_timer "
                   "(アダプタを挿し直すまで有効)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds one entry for each shape the report text has to handle: a device with a finding, one
// without, one that does not exist, and an adapter that has no serial device at all.
AdapterCheckReport Report() {
  AdapterCheckReport report;
  // The path is a by-id link and the second value is the device it leads to. As the two differ,
  // the report prints the second in brackets after the first.
  CheckedDevice usb{"/dev/serial/by-id/usb-FTDI-if00-port0", "/dev/ttyUSB0", true, {}};
  AdapterFinding timer = Finding(AdapterProblem::LatencyTimer);
  timer.device = usb.device;
  // The finding has to be added before usb is pushed, because push_back stores a copy and later
  // changes to usb would not reach the report.
  usb.findings.push_back(timer);
  report.devices.push_back(usb);
  // Both paths are equal here, so the report prints the path once, without brackets.
  report.devices.push_back({"/dev/ttyS0", "/dev/ttyS0", true, {}});
  // The false flag yields the "does not exist" line; there is no resolved path to print and no fix
  // follows.
  report.devices.push_back({"/dev/ttyS4", "", false, {}});
  AdapterFinding brltty = Finding(AdapterProblem::TakenByBrltty);
  // With no device file to name, the adapter is identified by 1-2, which the report prints after
  // "USB adapter", followed by the id and product in brackets.
  brltty.device = "1-2";
  brltty.usbId = "1a86:7523";
  brltty.product = "USB Serial";
  // Differs from the 321 set by Finding, so the expected text shows that the pid comes from this
  // very finding.
  brltty.pid = 900;
  report.adapters.push_back(brltty);
  return report;
}

// Devices come first in the order they were added, then the adapters. A finding takes two lines,
// the second indented by two spaces and starting with the fix label, and the last line ends with a
// newline too.
TEST(AdapterCheckText, EnglishReport) {
  EXPECT_EQ(AdapterCheckText(Report(), Language::English),
            "/dev/serial/by-id/usb-FTDI-if00-port0 (/dev/ttyUSB0): the latency timer is 16 ms: "
            "the end of every reply can come up to 16 ms late\n"
            "  fix: echo 1 | sudo tee /sys/bus/usb-serial/devices/ttyUSB0/latency_timer (until "
            "the adapter is plugged in again)\n"
            "/dev/ttyS0: no problem found\n"
            "/dev/ttyS4: does not exist\n"
            "USB adapter 1-2 (1a86:7523 USB Serial): no serial device: brltty, the braille "
            "display service (pid 900), has taken this adapter\n"
            "  fix: sudo apt remove brltty (unless you use a braille display), then plug the "
            "adapter in again\n");
}

// Same report and same order as in English: paths, ids and commands stay as they are, while the
// sentences and the fix label are translated.
TEST(AdapterCheckText, JapaneseReport) {
  EXPECT_EQ(AdapterCheckText(Report(), Language::Japanese),
            "/dev/serial/by-id/usb-FTDI-if00-port0 (/dev/ttyUSB0): 遅延タイマーが 16 ms です: "
            "応答の終わりが最大 16 ms 遅れます\n"
            "  対処: echo 1 | sudo tee /sys/bus/usb-serial/devices/ttyUSB0/latency_timer "
            "(アダプタを挿し直すまで有効)\n"
            "/dev/ttyS0: 問題は見つかりませんでした\n"
            "/dev/ttyS4: 存在しません\n"
            "USB アダプタ 1-2 (1a86:7523 USB Serial): シリアルデバイスがありません: "
            "点字ディスプレイのサービス brltty (pid 900) がこのアダプタを取っています\n"
            "  対処: sudo apt remove brltty を実行してから (点字ディスプレイを使っていなければ)、"
            "アダプタを挿し直してください\n");
}

// An empty report gives an empty string, without a heading or a newline. Clean is checked at both
// ends: true with no entries at all, false for the report above with its two findings.
TEST(AdapterCheckText, NothingToSayOfAnEmptyReport) {
  EXPECT_EQ(AdapterCheckText({}, Language::English), "");
  EXPECT_TRUE(AdapterCheckReport{}.Clean());
  EXPECT_FALSE(Report().Clean());
}

}  // namespace
}  // namespace tovrex
