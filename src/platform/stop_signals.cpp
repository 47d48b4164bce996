#include "platform/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace tovrex {
namespace {

int g_write = -1;
struct sigaction g_previousTerm {};
struct sigaction g_previousHangUp {};

extern "C" void OnStopSignal(int signal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  if (g_write >= 0) (void)!::write(g_write, &number, 1);
  errno = saved;
}

}  // namespace

StopSignals::StopSignals() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  read_ = fds[0];
  g_write = fds[1];
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, &g_previousTerm);
  ::sigaction(SIGHUP, &action, &g_previousHangUp);
}

StopSignals::~StopSignals() {
  if (read_ < 0) return;
  ::sigaction(SIGTERM, &g_previousTerm, nullptr);
  ::sigaction(SIGHUP, &g_previousHangUp, nullptr);
  ::close(g_write);
  ::close(read_);
  g_write = -1;
}

int StopSignals::Take() {
  int caught = 0;
  unsigned char number = 0;
  while (read_ >= 0 && ::read(read_, &number, 1) == 1) caught = number;
  return caught;
}

}  // namespace tovrex
