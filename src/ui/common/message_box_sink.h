#pragma once
// Message boxes of the windowed program: a modal QMessageBox with the
// request's icon, buttons and title. A hook can answer instead of the user
// (tests, and the scripted runs of the program), after the box is built.

#include <QMessageBox>
#include <functional>
#include <string>
#include <vector>

#include "common/message_box.h"

namespace tovrex {

class QtMessageSink final : public MessageSink {
 public:
  // Receives the finished box and returns the button it presses.
  using Answerer = std::function<QMessageBox::StandardButton(QMessageBox& box)>;

  MessageAnswer Show(const MessageRequest& request) override;
  // A box that is not modal ("notice"); it deletes itself when closed. The
  // answerer, when set, takes it as it takes the others.
  void Notify(const MessageRequest& request) override;

  // Replaces the user with `answerer`; an empty function gives the user back.
  void SetAnswerer(Answerer answerer) { answerer_ = std::move(answerer); }

 private:
  Answerer answerer_;
};

// The answer a pressed button stands for.
MessageAnswer AnswerOf(QMessageBox::StandardButton button);

// Message text for display: CR LF pairs become plain line breaks.
QString DisplayText(const std::string& text);

// An answerer that writes every box to standard error ("TITLE|TEXT") and
// presses the buttons named in `answers` ("ok", "cancel", "retry", "ignore",
// "abort") one after the other; when the list runs out it presses the box's
// default button. For the variable TOVREX_TEST_ANSWERS of scripted runs.
QtMessageSink::Answerer ScriptedAnswerer(std::vector<std::string> answers);

}  // namespace tovrex
