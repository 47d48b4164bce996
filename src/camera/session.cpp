#include "camera/session.h"

#include "camera/commands.h"
#include "common/texts.h"

namespace tovrex {

ResultCode StartCameraSession(CameraLink& link) {
  link.SendResetFrame();
  for (const Bytes& command : {cmdCloseFile(), cmdIdentify(), cmdSelectPath(), cmdGetStatus()}) {
    const ResultCode result = link.SendCommand(command, kSessionTimeout);
    if (result != ResultOk) return result;
  }
  return ResultOk;
}

void EndSessionCloseAndDisconnect(CameraLink& link) {
  link.SendCommand(cmdCloseFile(), kSessionTimeout);
  link.SendCommand(cmdDisconnect(), kSessionTimeout);
}

void EndSessionDisconnect(CameraLink& link) { link.SendCommand(cmdDisconnect(), kSessionTimeout); }

void EndSessionCloseFile(CameraLink& link) { link.SendCommand(cmdCloseFile(), kSessionTimeout); }

void ShowLinkError(ResultCode code, int uiLanguage, MessageSink& messages) {
  if (code == ResultOk) return;
  MessageRequest box;
  box.text = LinkErrorMessage(code, LanguageOf(uiLanguage));
  box.title = Text(TextId::DefaultTitle, Language::English);
  box.icon = MessageIcon::Stop;
  box.buttons = MessageButtons::Ok;
  messages.Show(box);
}

}  // namespace tovrex
