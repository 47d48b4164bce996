#include "transfer/copy_request.h"

#include <filesystem>

#include "common/debug_output.h"
#include "common/texts.h"
#include "platform/folder_access.h"

namespace tovrex {

CopyRequest RequestOfSettings(const Settings& settings, CopyMode mode) {
  CopyRequest request;
  request.mode = mode;
  request.portNumber = settings.PortNumber;
  request.speedIndex = settings.SpeedIndex;
  request.jpegOutput = settings.JpegOutput == 1;
  request.htmlWanted = settings.HtmlOption == 1;
  request.outputFolder = settings.OutputFolder;
  request.uiLanguage = settings.UiLanguage;
  return request;
}

bool HtmlOutputOf(bool jpegOutput, bool htmlWanted) { return jpegOutput && htmlWanted; }

std::optional<std::string> RequestProblem(const CopyRequest& request) {
  if (request.htmlWanted && !request.jpegOutput) {
    return Text(TextId::HtmlNeedsJpeg, LanguageOf(request.uiLanguage));
  }
  return std::nullopt;
}

FolderCheck CheckOutputFolder(const std::string& folder, bool create) {
  switch (FolderState(folder)) {
    case FolderKind::Folder:
      return FolderWritable(folder) ? FolderCheck::Usable : FolderCheck::NotWritable;
    case FolderKind::Missing:
      break;
    case FolderKind::Other:
      return FolderCheck::NotAFolder;
  }
  if (!create) return FolderCheck::NotAFolder;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || FolderState(folder) != FolderKind::Folder) return FolderCheck::CannotCreate;
  return FolderWritable(folder) ? FolderCheck::Created : FolderCheck::NotWritable;
}

SettingsSaving SaveSettingsBeforeCopy(CopyMode mode, const std::function<FileResult()>& write,
                                      MessageSink& messages) {
  const FileResult written = write();
  if (written) return SettingsSaving::Saved;
  if (mode == CopyMode::Selective) {
    // A selective copy skips the failed step and goes on with the next.
    DebugLine(std::to_string(written.failureNumber));
    return SettingsSaving::Skipped;
  }
  MessageRequest box;
  box.text = CopyErrorMessage(written.failureNumber);
  box.title = Text(TextId::DefaultTitle, Language::English);
  box.icon = MessageIcon::Stop;
  messages.Show(box);
  return SettingsSaving::CopyError;
}

PortOpening OpenPortForCopy(const CopyRequest& request, SerialPort& port, CameraLink& link,
                            MessageSink& messages, const PortFailureTerminator& terminate) {
  bool raised = false;
  const PortFailureTerminator endProgram = [&](const PortOpenResult& failure) {
    raised = true;
    if (terminate) terminate(failure);
  };
  PortOpenOptions options;
  options.device = request.device;
  options.uiLanguage = request.uiLanguage;
  PortOpenResult outcome;
  const int opened = OpenCameraPort(port, request.portNumber, request.speedIndex, messages,
                                    endProgram, options, &outcome);
  if (raised) return PortOpening::Ending;
  if (opened != 1) {
    MessageRequest box;
    box.text = PortStatusFailureMessage(outcome, request.uiLanguage);
    box.title = Text(TextId::DefaultTitle, Language::English);
    box.icon = MessageIcon::Exclamation;
    messages.Show(box);
    return PortOpening::NotOpen;
  }
  link.InitSequence();
  return PortOpening::Open;
}

}  // namespace tovrex
