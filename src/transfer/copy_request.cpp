/*
 * Carries out the steps that come before a copy: settings become a CopyRequest, the request and
 * the output folder are checked, the settings are written and the port is opened. No step calls
 * the next, so the caller keeps the order and acts on the outcome that each returns. Problems with
 * the request or the folder go back to the caller as text, while failures of saving and opening
 * are shown through the MessageSink.
 */
#include "transfer/copy_request.h"

#include <filesystem>

#include "common/debug_output.h"
#include "common/texts.h"
#include "platform/folder_access.h"

namespace tovrex {

// The device stays empty, which leaves the choice of device to the port number.
CopyRequest RequestOfSettings(const Settings& settings, CopyMode mode) {
  CopyRequest request;
  request.mode = mode;
  request.portNumber = settings.PortNumber;
  request.speedIndex = settings.SpeedIndex;
  request.format = settings.JpegOutput;
  // An option value other than 1 counts as not ticked.
  request.htmlWanted = settings.HtmlOption == 1;
  request.outputFolder = settings.OutputFolder;
  request.uiLanguage = settings.UiLanguage;
  return request;
}

bool HtmlOutputOf(PictureFormat format, bool htmlWanted) {
  return format == PictureFormat::Jpeg && htmlWanted;
}

Error RequestProblem(const CopyRequest& request) {
  if (request.htmlWanted && request.format != PictureFormat::Jpeg) {
    return UsageError(Text(TextId::HtmlNeedsJpeg, LanguageOf(request.uiLanguage)));
  }
  return {};
}

namespace {

// The strings must match the wording of KindAtPath exactly; a kind that is not listed here gets
// the general text.
TextId KindText(const std::string& kind) {
  if (kind == "regular file") return TextId::DeviceKindRegularFile;
  if (kind == "pipe") return TextId::DeviceKindPipe;
  if (kind == "socket") return TextId::DeviceKindSocket;
  if (kind == "block device") return TextId::DeviceKindBlockDevice;
  return TextId::DeviceKindOther;
}

// Hands `check` back unchanged, so that a caller can fill in the reason and return in one
// statement.
FolderCheck Refuse(FolderCheck check, std::string* why, TextId text, const std::string& value,
                   Language language) {
  if (why != nullptr) *why = FillText(Text(text, language), {value});
  return check;
}

}  // namespace

FolderCheck CheckOutputFolder(const std::string& folder, bool create, std::string* why,
                              Language language) {
  const auto notWritable = [&] {
    return Refuse(FolderCheck::NotWritable, why, TextId::OutputFolderNotWritable,
                  FolderWriteProblem(folder), language);
  };
  switch (FolderState(folder)) {
    case FolderKind::Folder:
      return FolderWritable(folder) ? FolderCheck::Usable : notWritable();
    case FolderKind::Missing:
      // Only a missing path goes on to the creation below; the other two kinds have returned.
      break;
    case FolderKind::Other:
      return Refuse(FolderCheck::NotAFolder, why, TextId::OutputFolderNotAFolder,
                    Text(KindText(KindAtPath(folder)), language), language);
  }
  if (!create) {
    return Refuse(FolderCheck::NotAFolder, why, TextId::OutputFolderMissing, "", language);
  }
  std::error_code error;
  // With the error code passed in, a failure of the file system is reported in it instead of being
  // thrown.
  std::filesystem::create_directories(folder, error);
  // The path is looked at again because it may hold something other than a folder without an error
  // being set; the reason is then the kind of thing found there.
  if (error || FolderState(folder) != FolderKind::Folder) {
    return Refuse(FolderCheck::CannotCreate, why, TextId::OutputFolderCannotCreate,
                  error ? error.message() : Text(KindText(KindAtPath(folder)), language), language);
  }
  // A folder that was just made can still refuse new files; the result is then NotWritable, and
  // the folder stays.
  return FolderWritable(folder) ? FolderCheck::Created : notWritable();
}

// The mode matters only when the write fails: a selective copy logs the number and goes on, a full
// copy shows the error and ends.
SettingsSaving SaveSettingsBeforeCopy(CopyMode mode, const std::function<FileResult()>& write,
                                      MessageSink& messages) {
  const FileResult written = write();
  if (written) return SettingsSaving::Saved;
  if (mode == CopyMode::Selective) {
    // A selective copy skips the failed step and goes on with the next.
    DebugLine(std::to_string(written.failureNumber));
    return SettingsSaving::Skipped;
  }
  messages.Show(BoxOf(CopyErrorMessage(written.failureNumber), MessageIcon::Stop));
  return SettingsSaving::CopyError;
}

PortOpening OpenPortForCopy(const CopyRequest& request, SerialPort& port, CameraLink& link,
                            MessageSink& messages, const PortFailureTerminator& terminate) {
  // Records that the port raised its failure. The callback may return, or `terminate` may be
  // empty, so control can come back here after it.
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
  // This must come before the test of `opened`, or a raised failure would get the E01 box on top
  // of the message it has had.
  if (raised) return PortOpening::Ending;
  if (opened != 1) {
    messages.Show(
        BoxOf(PortStatusFailureMessage(outcome, request.uiLanguage), MessageIcon::Exclamation));
    return PortOpening::NotOpen;
  }
  link.InitSequence();
  return PortOpening::Open;
}

}  // namespace tovrex
