/*
 * Turns a port number or device path into an open serial port, and a failure into text for the
 * user. OpenCameraPort applies the line settings, resolves the path, checks what kind of device is
 * there and only then opens it. Both a device turned down by that check and a failed opening end
 * up in one PortOpenResult, so a single chain of tests decides between success, a quiet 0 and a
 * message followed by the terminator. The two message functions build their text from that result
 * alone and leave the port untouched.
 */
#include "link/port_open.h"

#include <optional>

#include "common/debug_output.h"
#include "common/message_box.h"
#include "common/texts.h"
#include "platform/device_path.h"
#include "platform/port_devices.h"

namespace tovrex {
namespace {

// The group a Debian system gives serial ports, for a device that has gone
// before its group could be looked at.
constexpr const char* kUsualSerialGroup = "dialout";

// The strings must match the spelling of DeviceCheck::kind exactly; a kind that is not listed
// falls back to the general text instead of failing.
TextId KindText(const std::string& kind) {
  if (kind == "regular file") return TextId::DeviceKindRegularFile;
  if (kind == "folder") return TextId::DeviceKindFolder;
  if (kind == "pipe") return TextId::DeviceKindPipe;
  if (kind == "socket") return TextId::DeviceKindSocket;
  if (kind == "block device") return TextId::DeviceKindBlockDevice;
  return TextId::DeviceKindOther;
}

// Marks the refusal as Raised so that OpenCameraPort shows it and calls the terminator just as for
// a failure from the port itself.
PortOpenResult Refused(const std::string& device, const DeviceCheck& check, Language language) {
  PortOpenResult r;
  r.failure = PortOpenFailure::Raised;
  r.code = kDeviceRefusedCode;
  r.device = device;
  r.reason = check.refusal == DeviceRefusal::ProgramTerminal
                 ? Text(TextId::DeviceProgramTerminal, language)
                 : FillText(Text(TextId::DeviceNotSerial, language),
                            {Text(KindText(check.kind), language)});
  r.detail = device + ": " + r.reason;
  return r;
}

}  // namespace

LineSettings PortSettings(int speedIndex) {
  LineSettings settings;
  settings.bitsPerSecond = BitsPerSecondOf(speedIndex);
  return settings;
}

int BitsPerSecondOf(int speedIndex) {
  switch (speedIndex) {
    case 0:
      return 9600;
    case 1:
      return 19200;
    default:
      return 38400;
  }
}

namespace {

// "in use by process 1234 (tovrex-cli)", or by another program the system does
// not name.
std::string InUseText(const PortOpenResult& failure, Language language) {
  // With no holders known the text names no process; otherwise the entries are joined by commas,
  // and a holder without a program name is given by its number alone.
  if (failure.holders.empty()) return Text(TextId::PortInUse, language);
  std::string processes;
  for (const PortHolder& h : failure.holders) {
    if (!processes.empty()) processes += ", ";
    processes +=
        h.program.empty()
            ? FillText(Text(TextId::PortProcessNumber, language), {std::to_string(h.pid)})
            : FillText(Text(TextId::PortProcess, language), {std::to_string(h.pid), h.program});
  }
  return FillText(Text(TextId::PortInUseBy, language), {processes});
}

}  // namespace

std::string PortOpenFailureMessage(const PortOpenResult& failure, int uiLanguage) {
  const Language language = LanguageOf(uiLanguage);
  std::string text = PortOpenErrorMessage(failure.code);
  // For a port in use, the holder text replaces the system's reason.
  const std::string reason = failure.inUse ? InUseText(failure, language) : failure.reason;
  if (!failure.device.empty() || !reason.empty()) {
    text += kCrLf + failure.device + (reason.empty() ? "" : ": " + reason);
  }
  if (failure.permissionDenied) {
    const std::optional<DeviceGroup> group = DeviceOwnerGroup(failure.device);
    // An unknown group counts as joinable and is named dialout. A known group that is root, or
    // that lacks read and write access, gets the other text, since joining it is no remedy.
    const bool joinable = !group || (group->mayReadWrite && group->name != "root");
    const std::string name = group ? group->name : kUsualSerialGroup;
    text += kCrLf +
            FillText(Text(joinable ? TextId::PortPermissionDenied : TextId::PortPermissionNoGroup,
                          language),
                     {name}) +
            failure.device;
  }
  return text;
}

std::string PortStatusFailureMessage(const PortOpenResult& failure, int uiLanguage) {
  std::string text = Text(TextId::CantOpenPort, LanguageOf(uiLanguage));
  if (!failure.device.empty() || !failure.reason.empty()) {
    text += kCrLf + failure.device + (failure.reason.empty() ? "" : ": " + failure.reason);
  }
  return text;
}

int OpenCameraPort(SerialPort& port, int portNumber, int speedIndex, MessageSink& messages,
                   const PortFailureTerminator& terminate, const PortOpenOptions& options,
                   PortOpenResult* outcome) {
  port.ApplySettings(PortSettings(speedIndex));

  DebugLine("Open! Com" + std::to_string(portNumber));
  const std::string device =
      ResolveDevicePath(options.device.empty() ? DeviceForPort(portNumber) : options.device);
  port.SetDevice(device);

  // Camera frames must never go to a terminal or into a file.
  const DeviceCheck check = CheckSerialDevice(device);
  PortOpenResult opened = check.refusal == DeviceRefusal::None
                              ? port.Open()
                              : Refused(device, check, LanguageOf(options.uiLanguage));
  // Has to precede the copy to outcome, so that the caller and the message both get a device name.
  if (opened.device.empty()) opened.device = device;
  if (outcome != nullptr) *outcome = opened;
  if (opened.failure == PortOpenFailure::None && port.IsOpen()) {
    DebugLine("-----Port Open OK!");
    return 1;
  }
  // Also reached when no failure was reported but the port is not open.
  if (opened.failure != PortOpenFailure::Raised) {
    DebugLine("-----Port Open NG");
    port.Close();
    return 0;
  }

  DebugLine("opnerr=" + std::to_string(opened.code) + " " + opened.detail);
  messages.Show(BoxOf(PortOpenFailureMessage(opened, options.uiLanguage), MessageIcon::Stop));
  if (terminate) terminate(opened);
  return 0;
}

}  // namespace tovrex
