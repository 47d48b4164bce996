/*
 * Turns the findings of an adapter check into text for the user. AdviceFor maps one finding to a
 * description and a remedy in the chosen language, and FindingLines sets them under a subject.
 * AdapterCheckText walks the devices first, then the adapters, and joins the lines; an empty
 * report gives an empty string.
 */
#include "link/adapter_advice.h"

#include <utility>

namespace tovrex {
namespace {

// "0403:6001" as its two ids.
std::pair<std::string, std::string> VendorAndProduct(const std::string& usbId) {
  const std::size_t colon = usbId.find(':');
  if (colon == std::string::npos) return {usbId, ""};
  return {usbId.substr(0, colon), usbId.substr(colon + 1)};
}

std::string FindingLines(const std::string& subject, const AdapterFinding& finding,
                         Language language) {
  const AdapterAdvice advice = AdviceFor(finding, language);
  return subject + ": " + advice.what + "\n" + Text(TextId::CheckFix, language) + advice.fix + "\n";
}

}  // namespace

AdapterAdvice AdviceFor(const AdapterFinding& f, Language language) {
  const auto text = [language](TextId id, std::initializer_list<std::string> values = {}) {
    return FillText(Text(id, language), values);
  };
  switch (f.problem) {
    case AdapterProblem::TakenByBrltty:
      // A pid of 0 means there is no process to name, so the wording without a number is used.
      return {f.pid != 0 ? text(TextId::CheckBrltty, {std::to_string(f.pid)})
                         : text(TextId::CheckBrlttyRule),
              text(TextId::CheckBrlttyFix)};
    case AdapterProblem::NotInGroup:
      // Membership alone does not help a session that began before it, so this case gets its own
      // wording and remedy.
      if (f.memberSinceLogin) {
        return {text(TextId::CheckGroupSinceLogin, {f.group}),
                text(TextId::CheckGroupSinceLoginFix, {f.group})};
      }
      return {text(TextId::CheckNotInGroup, {f.group}),
              text(TextId::CheckNotInGroupFix, {f.group})};
    case AdapterProblem::NoAccess:
      return {text(TextId::CheckNoAccess, {f.group}), text(TextId::CheckNoAccessFix)};
    case AdapterProblem::InUse: {
      const std::string pid = std::to_string(f.pid);
      const std::string name =
          f.processName.empty() ? text(TextId::CheckUnnamedProgram) : f.processName;
      return {text(TextId::CheckInUse, {name, pid}), text(TextId::CheckInUseFix, {name, pid})};
    }
    case AdapterProblem::ModemManagerProbes: {
      const auto [vendor, product] = VendorAndProduct(f.usbId);
      // For "0403:6001" the values passed are 0403, 6001, 0403, 6001, so the text must take the
      // pair twice in this order.
      return {text(TextId::CheckModemManager),
              text(TextId::CheckModemManagerFix, {vendor, product, vendor, product})};
    }
    case AdapterProblem::LatencyTimer: {
      const std::string ms = std::to_string(f.latencyTimerMs);
      return {text(TextId::CheckLatencyTimer, {ms, ms}),
              text(TextId::CheckLatencyTimerFix, {f.timerFile})};
    }
  }
  // Reached only by a value that no case names; both texts are then empty.
  return {};
}

std::string AdapterCheckText(const AdapterCheckReport& report, Language language) {
  std::string out;
  for (const CheckedDevice& d : report.devices) {
    // The real path is added only when it differs: a link /dev/camera to /dev/ttyUSB0 reads
    // "/dev/camera (/dev/ttyUSB0)".
    const std::string subject = d.exists && !d.real.empty() && d.real != d.device
                                    ? d.device + " (" + d.real + ")"
                                    : d.device;
    if (!d.exists) {
      out += subject + ": " + Text(TextId::CheckMissing, language) + "\n";
    } else if (d.findings.empty()) {
      out += subject + ": " + Text(TextId::CheckNoProblem, language) + "\n";
    }
    // Stands outside the branches above, so a missing device still shows the findings it has.
    for (const AdapterFinding& f : d.findings) out += FindingLines(subject, f, language);
  }
  for (const AdapterFinding& f : report.adapters) {
    // Builds for example "1-2 (1a86:7523 USB Serial)"; without a product name the bracket holds
    // the id alone.
    std::string adapter = f.device + " (" + f.usbId;
    if (!f.product.empty()) adapter += " " + f.product;
    adapter += ")";
    out += FindingLines(FillText(Text(TextId::CheckUsbAdapter, language), {adapter}), f, language);
  }
  return out;
}

}  // namespace tovrex
