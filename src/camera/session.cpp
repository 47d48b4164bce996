#include "camera/session.h"

#include <algorithm>

#include "camera/commands.h"
#include "common/texts.h"
#include "link/port_open.h"

namespace tovrex {

ResultCode StartCameraSession(CameraLink& link) {
  link.SendResetFrame();
  for (const Bytes& command : {cmdCloseFile(), cmdIdentify(), cmdSelectPath(), cmdGetStatus()}) {
    const ResultCode result = Exchange(link, command, kSessionTimeout);
    if (result != ResultOk) return result;
  }
  return ResultOk;
}

void EndSessionCloseAndDisconnect(CameraLink& link) {
  EndSessionCloseFile(link);
  EndSessionDisconnect(link);
}

void EndSessionDisconnect(CameraLink& link) { Exchange(link, cmdDisconnect(), kSessionTimeout); }

void EndSessionCloseFile(CameraLink& link) { Exchange(link, cmdCloseFile(), kSessionTimeout); }

void ShowEmptyRepliesError(int limit, int uiLanguage, MessageSink& messages) {
  MessageRequest box;
  const Language language = LanguageOf(uiLanguage);
  box.text = LinkErrorMessage(ResultTimeout, language) + "\r\n" +
             FillText(Text(TextId::EmptyRepliesEnded, language), {std::to_string(limit)});
  box.title = Text(TextId::DefaultTitle, Language::English);
  box.icon = MessageIcon::Stop;
  box.buttons = MessageButtons::Ok;
  messages.Show(box);
}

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

namespace tovrex {
namespace {

// "38400", "38400 or 19200", "38400, 19200 or 9600".
std::string SpeedList(const std::vector<int>& speedIndices, Language language) {
  std::string list;
  for (std::size_t i = 0; i < speedIndices.size(); ++i) {
    if (i > 0) list += i + 1 == speedIndices.size() ? Text(TextId::SpeedsOr, language) : ", ";
    list += std::to_string(BitsPerSecondOf(speedIndices[i]));
  }
  return list;
}

}  // namespace

std::string SessionTimeoutMessage(int uiLanguage, const std::string& device,
                                  const std::vector<int>& triedSpeeds) {
  const Language language = LanguageOf(uiLanguage);
  std::vector<int> tried;
  for (int index : triedSpeeds) {
    // Any other index opens the port at 38400 bit/s.
    const int known = index >= 0 && index <= 2 ? index : 2;
    if (std::find(tried.begin(), tried.end(), known) == tried.end()) tried.push_back(known);
  }
  std::vector<int> others;
  for (int index : {2, 1, 0}) {
    if (std::find(tried.begin(), tried.end(), index) == tried.end()) others.push_back(index);
  }
  std::string text = LinkErrorMessage(ResultTimeout, language);
  text += kCrLf + Text(TextId::SessionTimeoutDevice, language) + device;
  if (tried.empty()) return text;
  text += kCrLf;
  if (others.empty()) {
    text += FillText(Text(TextId::SessionTimeoutNoSpeed, language), {SpeedList(tried, language)});
  } else {
    text += FillText(Text(TextId::SessionTimeoutSpeeds, language),
                     {SpeedList(tried, language), SpeedList(others, language)});
  }
  return text;
}

}  // namespace tovrex
