#pragma once
// Runs the real tovrex-cli binary as a child process for a test and collects
// its exit status, standard output and standard error.

#include <map>
#include <memory>
#include <string>
#include <vector>

class QProcess;

namespace tovrex::testing {

struct CliResult {
  bool finished = false;  // false: it did not end in time and was killed
  int exitStatus = -1;    // -1 when it crashed or was killed
  bool crashed = false;   // ended by a signal of its own or another's
  std::string out;
  std::string err;
};

class CliProcess {
 public:
  // Starts TOVREX_CLI_PATH with `arguments`; `environment` adds or replaces
  // variables of the test's own environment.
  explicit CliProcess(const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment = {});
  ~CliProcess();
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // Sends SIGINT, as Ctrl-C in a terminal does.
  void Interrupt();
  // Sends any signal (SIGTERM, SIGHUP).
  void Signal(int signalNumber);
  // Waits for the end (killing it after `timeoutMs`).
  CliResult Wait(int timeoutMs = 60000);

 private:
  std::unique_ptr<QProcess> process_;
};

// Starts the CLI and waits for its end.
CliResult RunCli(const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment = {}, int timeoutMs = 60000);

}  // namespace tovrex::testing
