#pragma once
// The message box for a failed file or device operation, and what the caller
// does next.

#include <cstdint>

#include "common/message_box.h"

namespace tovrex {

inline constexpr std::int16_t kFileErrorRetry = 0;    // do the failed step again
inline constexpr std::int16_t kFileErrorIgnore = 1;   // go on with the next step
inline constexpr std::int16_t kFileErrorFinal = 2;    // the failure is final
inline constexpr std::int16_t kFileErrorUnknown = 3;  // unrecognised answer

// The request FileErrorDialog shows for `failureNumber`: the text in the
// language of `uiLanguage`, title "File Error", exclamation icon, OK (Retry
// and Cancel for "Device Unavailable").
MessageRequest FileErrorRequest(int failureNumber, int uiLanguage);

// The result for the answer to that box.
std::int16_t FileErrorResult(MessageAnswer answer);

// Shows the box and returns the result of the pressed button.
std::int16_t FileErrorDialog(int failureNumber, int uiLanguage, MessageSink& messages);

}  // namespace tovrex
