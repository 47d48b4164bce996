#pragma once
// A message sink that records every box shown and answers from a script
// (OK when the script has run out), for tests of the messages a step shows.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/message_box.h"

namespace tovrex::testing {

class ScriptedMessages final : public MessageSink {
 public:
  MessageAnswer Show(const MessageRequest& request) override;
  // Kept apart from the boxes that wait for an answer.
  void Notify(const MessageRequest& request) override { notices_.push_back(request); }

  // The answers of the next boxes, in order.
  void QueueAnswer(MessageAnswer answer) { answers_.push_back(answer); }
  // Runs when a box is shown, before it is answered.
  void OnShow(std::function<void(const MessageRequest&)> step) { onShow_ = std::move(step); }

  const std::vector<MessageRequest>& Shown() const { return shown_; }
  // The texts of the boxes shown, in order.
  std::vector<std::string> Texts() const;
  void Clear() {
    shown_.clear();
    notices_.clear();
  }
  // The boxes that did not wait (Notify), in order.
  const std::vector<MessageRequest>& Notices() const { return notices_; }

 private:
  std::vector<MessageRequest> shown_;
  std::vector<MessageRequest> notices_;
  std::deque<MessageAnswer> answers_;
  std::function<void(const MessageRequest&)> onShow_;
};

}  // namespace tovrex::testing
