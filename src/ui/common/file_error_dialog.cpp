#include "ui/common/file_error_dialog.h"

#include "common/file_errors.h"
#include "common/texts.h"

namespace tovrex {

MessageRequest FileErrorRequest(int failureNumber, int uiLanguage) {
  const Language language = LanguageOf(uiLanguage);
  MessageRequest request;
  request.text = FileErrorText(failureNumber, language);
  request.title = Text(TextId::FileErrorTitle, language);
  request.icon = MessageIcon::Exclamation;
  request.buttons =
      failureNumber == FailDeviceUnavailable ? MessageButtons::RetryCancel : MessageButtons::Ok;
  return request;
}

std::int16_t FileErrorResult(MessageAnswer answer) {
  switch (answer) {
    case MessageAnswer::Retry:
      return kFileErrorRetry;
    case MessageAnswer::Ignore:
      return kFileErrorIgnore;
    case MessageAnswer::Ok:
    case MessageAnswer::Cancel:
    case MessageAnswer::Abort:
      return kFileErrorFinal;
    case MessageAnswer::Other:
      break;
  }
  return kFileErrorUnknown;
}

std::int16_t FileErrorDialog(int failureNumber, int uiLanguage, MessageSink& messages) {
  return FileErrorResult(messages.Show(FileErrorRequest(failureNumber, uiLanguage)));
}

}  // namespace tovrex
