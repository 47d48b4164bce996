#include "line_side.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/emulator_process.h"

namespace tovrex::bench {
namespace {

std::string TemporaryFile(const char* stem) {
  std::string pattern = std::string("/tmp/") + stem + "-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd >= 0) ::close(fd);
  return pattern;
}

// Runs `argv` with its standard output read back.
bool RunForOutput(const std::vector<std::string>& words, std::string& out) {
  std::vector<char*> argv;
  std::vector<std::string> copy = words;
  for (std::string& w : copy) argv.push_back(w.data());
  argv.push_back(nullptr);
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::close(pipeEnds[0]);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

long LineBytes(const std::string& log) {
  long bytes = 0;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("H> ", 0) == 0 || line.rfind("C> ", 0) == 0) {
      bytes += static_cast<long>(line.size() - 3 + 1) / 3;
    }
  }
  return bytes;
}

double LineSeconds(const std::string& log, int bitsPerSecond) {
  return bitsPerSecond > 0 ? static_cast<double>(LineBytes(log)) * 10 / bitsPerSecond : 0;
}

GapLog::GapLog() : path_(TemporaryFile("tovrex-gaps")) {}

GapLog::~GapLog() { ::unlink(path_.c_str()); }

Gaps GapLog::Read(long skip) const {
  Gaps g;
  std::vector<double> all;
  std::ifstream in(path_);
  std::string word;
  long long ns = 0;
  long seen = 0;
  while (in >> word >> ns) {
    if (word == "gap" && seen++ >= skip) all.push_back(static_cast<double>(ns) * 1e-9);
  }
  g.exchanges = static_cast<long>(all.size());
  for (double s : all) g.seconds += s;
  if (!all.empty()) {
    std::sort(all.begin(), all.end());
    g.median = all[all.size() / 2];
    g.longest = all.back();
  }
  return g;
}

MinimalHostRun RunMinimalHost(const std::string& log,
                              const std::vector<std::string>& emulatorArguments,
                              int bitsPerSecond) {
  MinimalHostRun run;
  const std::string frames = TemporaryFile("tovrex-frames");
  std::ofstream(frames) << log;
  GapLog gaps;
  std::vector<std::string> arguments = emulatorArguments;
  const std::vector<std::string> more = gaps.EmulatorArguments();
  arguments.insert(arguments.end(), more.begin(), more.end());
  {
    EmulatorProcess emulator(arguments);
    std::string out;
    const bool ran = RunForOutput({TOVREX_MINIMAL_HOST_PATH, "--device", emulator.Device(),
                                   "--speed", std::to_string(bitsPerSecond), "--frames", frames},
                                  out);
    long exchanges = 0, bytes = 0;
    run.ok = ran && std::sscanf(out.c_str(), "wall %lf cpu %lf exchanges %ld bytes %ld", &run.wall,
                                &run.cpu, &exchanges, &bytes) == 4;
    run.lineSeconds = bitsPerSecond > 0 ? static_cast<double>(bytes) * 10 / bitsPerSecond : 0;
    // The emulator notes a gap as soon as it has the request.
  }
  run.gaps = gaps.Read();
  ::unlink(frames.c_str());
  return run;
}

}  // namespace tovrex::bench
