#include "common/message_box.h"

#include "common/texts.h"

namespace tovrex {

MessageRequest BoxOf(std::string text, MessageIcon icon) {
  MessageRequest box;
  box.text = std::move(text);
  box.title = Text(TextId::DefaultTitle, Language::English);
  box.icon = icon;
  box.buttons = MessageButtons::Ok;
  return box;
}

}  // namespace tovrex
