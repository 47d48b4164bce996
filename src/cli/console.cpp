/*
 * Gives the command line its side of a camera session: message boxes become printed text with a
 * fixed answer, options become a copy request, and that request opens the port. ConnectCamera
 * joins these, handing back a connection that owns port, pump, clock and link together.
 */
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
      // Skips the LF of a pair so it gives one break: "a\r\nb\rc" becomes "a\nb\nc". A lone LF
      // passes through unchanged.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

MessageAnswer ConsoleMessages::Show(const MessageRequest& request) {
  std::string text = ConsoleText(request.text);
  // The empty test comes first because back() on an empty string is undefined.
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

// The port, pump and clock are declared before link_, so they are constructed before it and
// destroyed after it.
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
  const CopyRequest request = RequestOf(options, CopyMode::Selective);
  if (OpenPortForCopy(request, camera->port_, camera->link_, messages, terminate) !=
      PortOpening::Open) {
    *exitStatus = kExitPortUnavailable;
    // Dropping the unique_ptr here runs the destructor, which closes the port if it is open.
    return nullptr;
  }
  CameraLink& link = camera->link_;
  const Language language = LanguageOf(options.uiLanguage);
  // The handler refers to the link inside the heap object, so returning the unique_ptr doesn't
  // move what it points to. The language is captured by value because it is a local.
  camera->pump_.SetInterruptHandler([&link, language] {
    link.RequestCancel();
    std::fprintf(stderr, "%s\n", Text(TextId::CliCancelRequested, language).c_str());
    std::fflush(stderr);
  });
  return camera;
}

CopyRequest RequestOf(const Options& options, CopyMode mode) {
  CopyRequest request;
  request.mode = mode;
  request.device = options.device.value_or("");
  request.portNumber = options.portNumber;
  request.speedIndex = options.speedIndex;
  request.format = options.format;
  request.htmlWanted = options.html;
  request.outputFolder = options.outputFolder;
  request.uiLanguage = options.uiLanguage;
  return request;
}

}  // namespace tovrex::cli
