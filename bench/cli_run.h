#pragma once
// What the benchmarks share for running tovrex-cli as a child process: where
// they write, and the child's own costs as the system accounts them.

#include <filesystem>
#include <string>
#include <vector>

namespace tovrex::bench {

// Where the pictures are written: TOVREX_BENCH_FOLDER (/dev/shm keeps a busy
// disk out of the figures), or the system's temporary folder.
std::filesystem::path BenchFolder();

struct ChildCost {
  int status = -1;  // exit status, or 128 + the signal that ended it
  double wall = 0;  // from fork to wait4
  double cpu = 0;   // user and system time of the child
  long peakKilobytes = 0;
};

// Runs tovrex-cli with `arguments`, its output thrown away.
ChildCost RunCli(const std::vector<std::string>& arguments);

}  // namespace tovrex::bench
