#include "cli/console.h"

#include <cstdlib>

#include "common/texts.h"
#include "platform/qt_event_pump.h"

namespace tovrex::cli {

std::string ConsoleText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

MessageAnswer ConsoleMessages::Show(const MessageRequest& request) {
  std::string text = ConsoleText(request.text);
  if (text.empty() || text.back() != '\n') text.push_back('\n');
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
  return request.buttons == MessageButtons::RetryCancel ? MessageAnswer::Cancel : MessageAnswer::Ok;
}

void ExitPortUnavailable(const PortOpenResult&) {
  // The message already named the device and the reason.
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(kExitPortUnavailable);
}

CameraConnection::CameraConnection() : link_(port_, pump_, clock_) {}

CameraConnection::~CameraConnection() {
  if (port_.IsOpen()) port_.Close();
}

std::unique_ptr<CameraConnection> ConnectCamera(const Options& options, MessageSink& messages,
                                                int* exitStatus,
                                                const PortFailureTerminator& terminate) {
  // Qt's serial port wants an application object for its notifiers.
  EnsureCoreApplication();
  auto camera = std::make_unique<CameraConnection>();
  PortOpenOptions open;
  open.device = options.device.value_or("");
  open.uiLanguage = options.uiLanguage;
  const Language language = LanguageOf(options.uiLanguage);
  bool raised = false;
  const PortFailureTerminator endProgram = [&](const PortOpenResult& failure) {
    raised = true;
    if (terminate) terminate(failure);
  };
  const int opened = OpenCameraPort(camera->port_, options.portNumber, options.speedIndex, messages,
                                    endProgram, open);
  if (opened != 1) {
    // A raised failure has shown its own message; a status gets E01.
    if (!raised) {
      MessageRequest box;
      box.text = Text(TextId::CantOpenPort, language);
      box.title = Text(TextId::DefaultTitle, language);
      box.icon = MessageIcon::Exclamation;
      messages.Show(box);
    }
    *exitStatus = kExitPortUnavailable;
    return nullptr;
  }
  camera->link_.InitSequence();
  CameraLink& link = camera->link_;
  camera->pump_.SetInterruptHandler([&link, language] {
    link.RequestCancel();
    std::fprintf(stderr, "%s\n", Text(TextId::CliCancelRequested, language).c_str());
    std::fflush(stderr);
  });
  return camera;
}

}  // namespace tovrex::cli
