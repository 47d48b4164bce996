#include "link/port_open.h"

#include "common/debug_output.h"
#include "common/texts.h"
#include "platform/port_devices.h"

namespace tovrex {

std::string PortSettingsString(int speedIndex) {
  switch (speedIndex) {
    case 0:
      return "9600,N,8,1";
    case 1:
      return "19200,N,8,1";
    default:
      return "38400,N,8,1";
  }
}

int OpenCameraPort(SerialPort& port, int portNumber, int speedIndex, MessageSink& messages,
                   const PortFailureTerminator& terminate, const PortOpenOptions& options) {
  port.ApplySettings(PortSettingsString(speedIndex));

  DebugLine("Open! Com" + std::to_string(portNumber));
  const std::string device = options.device.empty() ? DeviceForPort(portNumber) : options.device;
  port.SetDevice(device);

  const PortOpenResult opened = port.Open();
  if (opened.failure == PortOpenFailure::None && port.IsOpen()) {
    DebugLine("-----Port Open OK!");
    return 1;
  }
  if (opened.failure != PortOpenFailure::Raised) {
    DebugLine("-----Port Open NG");
    port.Close();
    return 0;
  }

  DebugLine("opnerr=" + std::to_string(opened.code) + " " + device + ": " + opened.detail);
  MessageRequest box;
  box.text = PortOpenErrorMessage(opened.code);
  if (opened.permissionDenied) {
    box.text += kCrLf + Text(TextId::PortPermissionDenied, LanguageOf(options.uiLanguage)) + device;
  }
  box.title = Text(TextId::DefaultTitle, Language::English);
  box.icon = MessageIcon::Stop;
  box.buttons = MessageButtons::Ok;
  messages.Show(box);
  if (terminate) terminate(opened);
  return 0;
}

}  // namespace tovrex
