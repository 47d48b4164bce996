#pragma once
// The message a copy run ends with, the same in the window and in
// tovrex-cli: "Finished!" for a run that copied or left nothing to copy, and
// for a run that copied nothing, why not.

#include <optional>

#include "common/message_box.h"
#include "common/texts.h"
#include "transfer/session_events.h"

namespace tovrex {

struct FinishMessage {
  TextId text;
  MessageIcon icon;
};

// Nothing after a failure (its message has been shown) and for a full copy
// that leaves pictures without a reason to tell (a picture the camera no
// longer has, or pictures passed over beside others that were copied).
std::optional<FinishMessage> FinishMessageOf(const RunSummary& summary);

}  // namespace tovrex
