/*
 * Each box is recorded first, then the hook runs, and only then is the front answer taken, so a
 * hook can still queue the answer to the very box it was called for.
 */
#include "support/scripted_messages.h"

namespace tovrex::testing {

MessageAnswer ScriptedMessages::Show(const MessageRequest& request) {
  shown_.push_back(request);
  if (onShow_) onShow_(request);
  if (answers_.empty()) return MessageAnswer::Ok;
  const MessageAnswer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

std::vector<std::string> ScriptedMessages::Texts() const {
  std::vector<std::string> texts;
  for (const MessageRequest& r : shown_) texts.push_back(r.text);
  return texts;
}

}  // namespace tovrex::testing
