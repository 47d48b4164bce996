#pragma once
// Modal message boxes as the core layers see them. The GUI shows a real box,
// the command-line front end prints the text, tests answer from a script.

#include <string>

namespace tovrex {

enum class MessageIcon { None, Information, Exclamation, Stop };
enum class MessageButtons { Ok, RetryCancel };
enum class MessageAnswer { Ok, Cancel, Retry, Ignore, Abort, Other };

struct MessageRequest {
  std::string text;   // UTF-8, lines separated by CR LF
  std::string title;  // "TOVREX" unless the box has a title of its own
  MessageIcon icon = MessageIcon::None;
  MessageButtons buttons = MessageButtons::Ok;
};

// A box of `text` with `icon` and an OK button (or Retry, the default, and
// Cancel), under the title of a box without one of its own, "TOVREX".
MessageRequest BoxOf(std::string text, MessageIcon icon,
                     MessageButtons buttons = MessageButtons::Ok);
// The same under a title of its own.
MessageRequest BoxOf(std::string text, MessageIcon icon, MessageButtons buttons, std::string title);

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Shows the box and returns when the user has answered it.
  virtual MessageAnswer Show(const MessageRequest& request) = 0;
  // Tells without waiting: the box stays until the user closes it while the
  // program goes on. Where nothing can stay open, a box like any other.
  virtual void Notify(const MessageRequest& request) { Show(request); }
};

}  // namespace tovrex
