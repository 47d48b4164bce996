#pragma once
// The boxes of a listing or a download whose lost line the window offers to
// wait for in a box of its own (Retry or Cancel): the lost line's message is
// held back, every other box goes on as it is.

#include <string>

#include "common/message_box.h"
#include "common/texts.h"

namespace tovrex {

class LostLineHold final : public MessageSink {
 public:
  // `hold` off: every box is passed on.
  LostLineHold(MessageSink& inner, Language language, bool hold)
      : inner_(inner), lostLine_(LinkErrorMessage(ResultLineLost, language)), hold_(hold) {}
  MessageAnswer Show(const MessageRequest& request) override {
    if (hold_ && request.text == lostLine_) return MessageAnswer::Ok;
    return inner_.Show(request);
  }
  void Notify(const MessageRequest& request) override { inner_.Notify(request); }

 private:
  MessageSink& inner_;
  const std::string lostLine_;
  const bool hold_;
};

}  // namespace tovrex
