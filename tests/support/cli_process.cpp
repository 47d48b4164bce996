/*
 * Starts the CLI as a child process and gathers its two output streams until both have closed. The
 * constructor forks and keeps the read ends; Wait polls them, lets `whileRunning` act on the
 * child, kills it after the deadline and reaps it. Wait then sets `pid_` to -1, so a second Wait
 * returns an empty result and later signals go nowhere. A child that was never waited for is
 * killed and reaped by the destructor.
 */
#include "support/cli_process.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace tovrex::testing {

CliProcess::CliProcess(const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment)
    : CliProcess(arguments, [&environment] {
        CliRunOptions options;
        options.environment = environment;
        return options;
      }()) {}

CliProcess::CliProcess(const std::vector<std::string>& arguments, const CliRunOptions& options)
    : options_(options) {
  std::vector<std::string> strings = options.wrapper;
  strings.push_back(TOVREX_CLI_PATH);
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  // These pointers lead into `strings`, which must not change between here and the exec.
  std::vector<char*> argv;
  for (std::string& a : strings) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  // Leaves `pid_` at -1, so Wait returns a result with `finished` false.
  if (::pipe(out) != 0) return;
  if (options_.errorOnTerminal) {
    if (::openpty(&err[0], &err[1], nullptr, nullptr, nullptr) != 0) return;
  } else if (::pipe(err) != 0) {
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    for (const auto& [name, value] : options_.environment) {
      ::setenv(name.c_str(), value.c_str(), 1);
    }
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::close(out[0]);
    ::close(err[0]);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  out_ = out[0];
  err_ = err[0];
}

CliProcess::~CliProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

void CliProcess::Interrupt() { Signal(SIGINT); }

void CliProcess::Signal(int signalNumber) {
  if (pid_ > 0) ::kill(pid_, signalNumber);
}

CliResult CliProcess::Wait() { return Wait(options_.timeoutMs); }

CliResult CliProcess::Wait(int timeoutMs) {
  CliResult r;
  if (pid_ <= 0) return r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool outOpen = true;
  bool errOpen = true;
  bool killed = false;
  while (outOpen || errOpen) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    ::poll(fds, 2, 50);
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      if ((i == 0 ? !outOpen : !errOpen) || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        continue;
      }
      // On Linux, a pseudo-terminal whose other side has closed gives an error instead of 0, so
      // both count as the end.
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? r.out : r.err).append(buffer, static_cast<std::size_t>(n));
      } else {
        (i == 0 ? outOpen : errOpen) = false;
      }
    }
    // The poll waits at most 50 ms, so this is also called while the child is silent.
    if (options_.whileRunning) options_.whileRunning(pid_, r.out + r.err);
    if (!killed && std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      // The loop goes on after the kill to collect output still waiting in the streams.
      killed = true;
    }
  }
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  r.finished = !killed;
  // An exit with 3 gives 3, an end by SIGKILL (9) gives 137. A failed exec gives 127.
  r.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.crashed = !WIFEXITED(status);
  return r;
}

CliResult RunCli(const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment, int timeoutMs) {
  CliRunOptions options;
  options.environment = environment;
  options.timeoutMs = timeoutMs;
  return RunCliWith(arguments, options);
}

CliResult RunCliWith(const std::vector<std::string>& arguments, const CliRunOptions& options) {
  CliProcess process(arguments, options);
  return process.Wait();
}

}  // namespace tovrex::testing
