#pragma once
// The signals that ask a program to stop (Ctrl-C's SIGINT, SIGTERM from a
// kill, SIGHUP from the session's end), caught the one way the program
// catches signals: while a StopSignals exists, each one caught makes Handle()
// readable (a pipe written by the handler), so that an event loop or a pump
// learns of it outside the handler. The previous handlers come back when it
// goes. One StopSignals exists at a time.

#include <vector>

namespace tovrex {

struct StopSignalsSetup {
  // Caught are these; by default SIGTERM and SIGHUP (a window program's
  // Ctrl-C ends it as it normally does).
  std::vector<int> caught;
  // A second signal caught ends the program at once, as it normally would.
  bool secondEnds = false;
  // A system call interrupted by a caught signal goes on; otherwise it
  // returns early (a wait on the serial line notices the signal at once).
  bool restartCalls = true;
};

class StopSignals {
 public:
  StopSignals();
  explicit StopSignals(const StopSignalsSetup& setup);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Readable once a signal has been caught; -1 when the handlers could not
  // be set (the signals then end the program as they normally do).
  int Handle() const { return read_; }
  // The signal caught since the last call, 0 when none.
  int Take();

 private:
  int read_ = -1;
};

}  // namespace tovrex
