// A process that updates an index page and is stopped from outside (killed,
// or given failing system calls) by the photo index tests.
//
//   index_update_child FOLDER OP...
//
// OP "e<n>" adds the entry of picture n, "s" a run's separator. After each
// update the line "done OP" goes to standard output; every message box shown
// is written there as "message TEXT". Both are written with one system call
// each, so a kill leaves whole lines.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "photoindex/index_page.h"
#include "platform/clock.h"

namespace {

void Say(const std::string& line) {
  const std::string text = line + "\n";
  (void)!::write(1, text.data(), text.size());
}

class PrintedMessages final : public tovrex::MessageSink {
 public:
  tovrex::MessageAnswer Show(const tovrex::MessageRequest& request) override {
    Say("message " + request.text);
    return tovrex::MessageAnswer::Ok;
  }
};

// The picture name of entry n, as the tests expect it.
std::string PictureName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "E%06d.jpg", n);
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string folder = argv[1];
  PrintedMessages messages;
  tovrex::SystemClock clock;
  const std::optional<tovrex::PictureRecord> info = tovrex::ParseInfoText(
      "97/05/23(14:07:41) STD ABCDEFGHIJKLMNOPQRSEDIT:97/05/24(09:00:00)NORMAL   1/60   Flash-OFF "
      "007");
  for (int i = 2; i < argc; ++i) {
    const std::string op = argv[i];
    if (op == "s") {
      tovrex::AddIndexSeparator(folder, clock, messages);
    } else if (op.size() > 1 && op[0] == 'e') {
      tovrex::AddIndexEntry(folder, PictureName(std::stoi(op.substr(1))), info, messages);
    } else {
      return 2;
    }
    Say("done " + op);
  }
  return 0;
}
