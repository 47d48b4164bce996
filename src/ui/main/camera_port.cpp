#include "ui/main/camera_port.h"

#include "link/port_open.h"

namespace tovrex {
namespace {

// Exit status after a port failure that ends the program.
constexpr int kPortFailureExit = 69;

}  // namespace

SerialCameraPort::SerialCameraPort(ProgramContext& context)
    : context_(context), link_(port_, pump_, clock_) {}

PortOpening SerialCameraPort::OpenCameraPort(int portNumber, int speedIndex) {
  bool ending = false;
  const auto terminate = [&](const PortOpenResult&) {
    ending = true;
    context_.EndProgram(kPortFailureExit);
  };
  PortOpenOptions options;
  options.uiLanguage = context_.settings.UiLanguage;
  const int open =
      tovrex::OpenCameraPort(port_, portNumber, speedIndex, context_.messages, terminate, options);
  if (ending) return PortOpening::Ending;
  return open == 1 ? PortOpening::Open : PortOpening::NotOpen;
}

}  // namespace tovrex
