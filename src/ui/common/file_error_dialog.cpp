/*
 * Builds the message box for a failure number, shows it through the caller's MessageSink and turns
 * the answer into a result code. The request and the result can also be had separately, without
 * showing a box.
 */
#include "ui/common/file_error_dialog.h"

#include "common/file_errors.h"
#include "common/texts.h"

namespace tovrex {

MessageRequest FileErrorRequest(int failureNumber, int uiLanguage) {
  const Language language = LanguageOf(uiLanguage);
  return BoxOf(
      FileErrorText(failureNumber, language), MessageIcon::Exclamation,
      failureNumber == FailDeviceUnavailable ? MessageButtons::RetryCancel : MessageButtons::Ok,
      Text(TextId::FileErrorTitle, language));
}

std::int16_t FileErrorResult(MessageAnswer answer) {
  switch (answer) {
    case MessageAnswer::Retry:
      return kFileErrorRetry;
    case MessageAnswer::Ignore:
      return kFileErrorIgnore;
    // Cancel declines the offered retry, so it ends the operation just as Ok does.
    case MessageAnswer::Ok:
    case MessageAnswer::Cancel:
    case MessageAnswer::Abort:
      return kFileErrorFinal;
    case MessageAnswer::Other:
      break;
  }
  // Reached by Other and by a value outside the enumeration.
  return kFileErrorUnknown;
}

std::int16_t FileErrorDialog(int failureNumber, int uiLanguage, MessageSink& messages) {
  return FileErrorResult(messages.Show(FileErrorRequest(failureNumber, uiLanguage)));
}

}  // namespace tovrex
