/*
 * Starts the command-line program as a child with fork and execv, waits for it with wait4 and
 * turns the exit status and resource usage of that one child into a ChildCost. It also picks the
 * benchmarks' folder.
 */
#include "cli_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace tovrex::bench {
namespace {

double Monotonic() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

}  // namespace

// A variable set to an empty string counts as unset.
std::filesystem::path BenchFolder() {
  const char* folder = std::getenv("TOVREX_BENCH_FOLDER");
  return folder != nullptr && *folder != '\0' ? std::filesystem::path(folder)
                                              : std::filesystem::temp_directory_path();
}

ChildCost RunCli(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{TOVREX_CLI_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // These pointers lead into the strings of `words`, which must stay unchanged until execv; the
  // null pointer ends the list.
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ChildCost cost;
  const double start = Monotonic();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // If execv fails, _exit reports 127 without flushing stdio buffers copied from the parent.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return cost;
  cost.wall = Monotonic() - start;
  // Exit code 3 gives 3; death by signal 9 gives 137.
  cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  cost.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  cost.peakKilobytes = usage.ru_maxrss;
  return cost;
}

}  // namespace tovrex::bench
