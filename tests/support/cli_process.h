#pragma once
// Runs the real tovrex-cli binary as a child process for a test, as a shell
// would: the arguments go as bytes, standard output and standard error are
// collected apart, and the test may act on the process while it runs.

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tovrex::testing {

struct CliResult {
  bool finished = false;  // false: it did not end in time and was killed
  int exitStatus = -1;    // its exit status, or 128 + the signal that ended it
  bool crashed = false;   // ended by a signal, of its own or another's
  std::string out;
  std::string err;
};

struct CliRunOptions {
  // Variables added to, or replacing, those of the test's own environment.
  std::map<std::string, std::string> environment;
  // Standard error is a pseudo-terminal instead of a pipe (the progress bar).
  bool errorOnTerminal = false;
  // Called while the program runs with its process id and all it has written
  // so far (standard output, then standard error); it may signal it.
  std::function<void(pid_t pid, const std::string& written)> whileRunning;
  int timeoutMs = 60000;
  // A program that runs the CLI, with its arguments in front of the CLI's
  // path (strace and its options, for a fault injected into system calls).
  std::vector<std::string> wrapper;
};

class CliProcess {
 public:
  // Starts TOVREX_CLI_PATH with `arguments`.
  explicit CliProcess(const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment = {});
  CliProcess(const std::vector<std::string>& arguments, const CliRunOptions& options);
  ~CliProcess();
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Sends SIGINT, as Ctrl-C in a terminal does.
  void Interrupt();
  // Collects its output until it ends (killing it after the time-out).
  CliResult Wait();
  CliResult Wait(int timeoutMs);
  // Sends any signal (SIGTERM, SIGHUP).
  void Signal(int signalNumber);

 private:
  CliRunOptions options_;
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
};

// Starts the CLI and waits for its end.
CliResult RunCli(const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment = {}, int timeoutMs = 60000);
CliResult RunCliWith(const std::vector<std::string>& arguments, const CliRunOptions& options);

}  // namespace tovrex::testing
