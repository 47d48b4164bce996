#pragma once
// SIGTERM and SIGHUP (a kill, the session manager at logout) for a program
// with an event loop: while a StopSignals exists they are caught, and each
// one caught makes Handle() readable, so that the loop can end the program
// the way it normally ends. The previous handlers come back when it goes.

namespace tovrex {

class StopSignals {
 public:
  StopSignals();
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
