#pragma once
// Runs a program as a child process (optionally under strace) and collects
// what it writes to standard output.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace tovrex::test {

struct ChildRun {
  bool started = false;
  int exitCode = -1;  // when it exited
  int signal = 0;     // when a signal ended it
  std::string output;
};

inline ChildRun RunChild(const std::vector<std::string>& argv) {
  ChildRun run;
  int out[2];
  if (::pipe(out) != 0) return run;
  const pid_t pid = ::fork();
  if (pid < 0) return run;
  if (pid == 0) {
    // A leak check cannot run under strace; it would fail the child.
    const char* asan = std::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
    ::dup2(out[1], 1);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 2);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      run.output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.started = true;
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

// The lines of the child's output that begin with `prefix`, without it.
inline std::vector<std::string> OutputLines(const ChildRun& run, const std::string& prefix) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < run.output.size()) {
    std::size_t end = run.output.find('\n', start);
    if (end == std::string::npos) end = run.output.size();
    const std::string line = run.output.substr(start, end - start);
    if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
    start = end + 1;
  }
  return lines;
}

// Whether strace can trace and inject here (it needs ptrace).
inline bool StraceWorks() {
  const ChildRun run = RunChild({"strace", "-qq", "-o", "/dev/null", "-e", "trace=getpid", "-e",
                                 "inject=getpid:retval=1", "true"});
  return run.exitCode == 0;
}

}  // namespace tovrex::test
