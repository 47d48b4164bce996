/*
 * Turns caught signals into bytes in a pipe that ordinary code can watch. The constructor makes
 * the pipe before it installs the handler, which writes the signal's number there. Take empties
 * the pipe and returns the last number, and the destructor restores the old handlers before it
 * closes the pipe.
 */
#include "platform/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace tovrex {
namespace {

constexpr std::size_t kMostSignals = 4;

int g_write = -1;
volatile std::sig_atomic_t g_secondEnds = 0;
// Take leaves this set, so with secondEnds a second signal ends the program even after the first
// was taken.
volatile std::sig_atomic_t g_caught = 0;
std::array<int, kMostSignals> g_signals{};
std::array<struct sigaction, kMostSignals> g_previous{};
std::size_t g_count = 0;

extern "C" void OnStopSignal(int signal) {
  if (g_secondEnds != 0 && g_caught != 0) {
    // What the signal would have done without us: the program ends now.
    std::signal(signal, SIG_DFL);
    // The signal is blocked while its handler runs, so the raised one takes effect after the
    // return.
    std::raise(signal);
    return;
  }
  g_caught = 1;
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  if (g_write >= 0) (void)!::write(g_write, &number, 1);
  errno = saved;
}

}  // namespace

StopSignals::StopSignals() : StopSignals(StopSignalsSetup{{SIGTERM, SIGHUP}}) {}

StopSignals::StopSignals(const StopSignalsSetup& setup) {
  int fds[2];
  // Non-blocking, so that Take's loop ends on an empty pipe and the handler never waits on a full
  // one.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  read_ = fds[0];
  g_write = fds[1];
  g_caught = 0;
  g_secondEnds = setup.secondEnds ? 1 : 0;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // One signal at a time: a second one waits until the first has been noted.
  for (const int s : setup.caught) sigaddset(&action.sa_mask, s);
  action.sa_flags = setup.restartCalls ? SA_RESTART : 0;
  g_count = 0;
  for (const int s : setup.caught) {
    if (g_count == kMostSignals) break;
    g_signals[g_count] = s;
    ::sigaction(s, &action, &g_previous[g_count]);
    ++g_count;
  }
}

StopSignals::~StopSignals() {
  if (read_ < 0) return;
  for (std::size_t i = 0; i < g_count; ++i) ::sigaction(g_signals[i], &g_previous[i], nullptr);
  g_count = 0;
  ::close(g_write);
  ::close(read_);
  g_write = -1;
  g_caught = 0;
  g_secondEnds = 0;
}

int StopSignals::Take() {
  int caught = 0;
  unsigned char number = 0;
  while (read_ >= 0 && ::read(read_, &number, 1) == 1) caught = number;
  return caught;
}

}  // namespace tovrex
