// CPU time the program spends while it waits for a camera that does not
// answer: one GetStatus with the 15-second time-out of the listing, sent over
// the real serial port to a pseudo-terminal whose far side stays silent.
// Goal: under 2% of one core.
//
//   idle_wait_bench [--seconds N] [--pump qt|cli]
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "camera/commands.h"
#include "link/camera_link.h"
#include "link/port_open.h"
#include "platform/clock.h"
#include "platform/interrupt_pump.h"
#include "platform/qt_event_pump.h"
#include "platform/terminal_serial_port.h"

namespace {

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tovrex;
  int seconds = 15;
  std::string pumpKind = "qt";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--pump") == 0) pumpKind = argv[i + 1];
  }
  if (seconds < 1 || seconds > 60) seconds = 15;

  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::fprintf(stderr, "idle_wait_bench: no pseudo-terminal\n");
    return 1;
  }
  EnsureCoreApplication();
  TerminalSerialPort port;
  port.ApplySettings(PortSettings(2));
  port.SetDevice(ptsname(master));
  const PortOpenResult opened = port.Open();
  if (opened.failure != PortOpenFailure::None) {
    std::fprintf(stderr, "idle_wait_bench: %s\n", opened.detail.c_str());
    return 1;
  }

  std::unique_ptr<EventPump> pump;
  if (pumpKind == "cli") {
    pump = std::make_unique<InterruptPump>();
  } else {
    pump = std::make_unique<QtEventPump>();
  }
  SystemClock clock;
  CameraLink link(port, *pump, clock);

  const double wall0 = Seconds(CLOCK_MONOTONIC);
  const double cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  // As the program sends it: with the length of the reply it expects.
  const ResultCode result = link.SendCommand(cmdGetStatus(), std::chrono::seconds(seconds),
                                             ExpectedReplyLength(cmdGetStatus()));
  const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
  const double wall = Seconds(CLOCK_MONOTONIC) - wall0;
  port.Close();
  close(master);

  const double share = wall > 0 ? 100.0 * cpu / wall : 0;
  std::printf(
      "unanswered %d-second wait (%s pump): result %d, %.2f s wall, %.3f s CPU = %.2f%% "
      "of one core (goal under 2%%): %s\n",
      seconds, pumpKind.c_str(), result, wall, cpu, share, share < 2.0 ? "met" : "MISSED");
  return result == ResultTimeout ? 0 : 1;
}
