/*
 * Builds message requests by value: the overload without a title adds the default one, which reads
 * the same in both languages, and calls the other.
 */
#include "common/message_box.h"

#include "common/texts.h"

namespace tovrex {

MessageRequest BoxOf(std::string text, MessageIcon icon, MessageButtons buttons) {
  return BoxOf(std::move(text), icon, buttons, Text(TextId::DefaultTitle, Language::English));
}

MessageRequest BoxOf(std::string text, MessageIcon icon, MessageButtons buttons,
                     std::string title) {
  MessageRequest box;
  box.text = std::move(text);
  box.title = std::move(title);
  box.icon = icon;
  box.buttons = buttons;
  return box;
}

}  // namespace tovrex
