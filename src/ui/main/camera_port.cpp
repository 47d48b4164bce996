#include "ui/main/camera_port.h"


namespace tovrex {
namespace {

// Exit status after a port failure that ends the program.
constexpr int kPortFailureExit = 69;

}  // namespace

SerialCameraPort::SerialCameraPort(ProgramContext& context)
    : context_(context), link_(port_, pump_, clock_) {}

PortOpening SerialCameraPort::OpenCameraPort(const CopyRequest& request) {
  const auto terminate = [&](const PortOpenResult&) { context_.EndProgram(kPortFailureExit); };
  return OpenPortForCopy(request, port_, link_, context_.messages, terminate);
}

}  // namespace tovrex
