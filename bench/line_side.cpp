/*
 * Works out what a host adds to the line time, from the gaps the emulator notes between a reply
 * and the next request. A GapLog owns the temporary file for those notes and turns them into a
 * sum, a median and a longest gap. RunMinimalHost plays a logged run again with a separate host
 * program and a fresh emulator, and gathers its gaps the same way, so the two hosts can be
 * compared. PairSummary then condenses repeated runs of such pairs into medians for a line kind
 * and rate.
 */
#include "line_side.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "support/emulator_process.h"

namespace tovrex::bench {
namespace {

// mkstemp creates the file, which reserves the name after the descriptor is closed; removing it is
// the caller's task.
std::string TemporaryFile(const char* stem) {
  std::string pattern = std::string("/tmp/") + stem + "-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd >= 0) ::close(fd);
  return pattern;
}

// Runs `argv` with its standard output read back.
bool RunForOutput(const std::vector<std::string>& words, std::string& out) {
  std::vector<char*> argv;
  // execv wants writable, null-terminated words, so argv points into this copy, which must stay
  // alive and unchanged until the fork.
  std::vector<std::string> copy = words;
  for (std::string& w : copy) argv.push_back(w.data());
  argv.push_back(nullptr);
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return false;
  const pid_t pid = ::fork();
  // The child leaves through _exit when execv fails, so it does not flush stdio buffers inherited
  // from the parent; status 127 then makes the result false.
  if (pid == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::close(pipeEnds[0]);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  char buffer[512];
  // The loop ends when no process holds the write end any more, hence the parent's close above.
  // Reading comes before waitpid because a child blocked on a full pipe would never exit.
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
      // The last byte has no space after it, so one is added before dividing: "H> 02 10" has 8
      // characters, and (8 - 3 + 1) / 3 is 2.
      bytes += static_cast<long>(line.size() - 3 + 1) / 3;
    }
  }
  return bytes;
}

// At 10 bits a byte, 30,000 bytes at 38400 bit/s take 7.8125 s.
double LineSeconds(const std::string& log, int bitsPerSecond) {
  return bitsPerSecond > 0 ? static_cast<double>(LineBytes(log)) * 10 / bitsPerSecond : 0;
}

GapLog::GapLog() : path_(TemporaryFile("tovrex-gaps")) {}

GapLog::~GapLog() {
  // TOVREX_BENCH_KEEP_GAPS=FOLDER keeps every log there, numbered in the
  // order the runs ended (a host's run, then the minimal host's), to compare
  // the two exchange by exchange.
  static int kept = 0;
  const char* keep = std::getenv("TOVREX_BENCH_KEEP_GAPS");
  if (keep != nullptr && *keep != '\0') {
    const std::string to = std::string(keep) + "/gaps-" + std::to_string(::getpid()) + "-" +
                           std::to_string(++kept) + ".log";
    // A rename that fails, as it does across file systems, falls through to the unlink, so the
    // temporary file goes either way.
    if (std::rename(path_.c_str(), to.c_str()) == 0) return;
  }
  ::unlink(path_.c_str());
}

namespace {

Gaps GapsOf(std::vector<double> all) {
  Gaps g;
  g.exchanges = static_cast<long>(all.size());
  for (double s : all) g.seconds += s;
  // Kept before sorting, because Without() picks a gap by its place in the run.
  g.inOrder = all;
  if (!all.empty()) {
    std::sort(all.begin(), all.end());
    // For an even count this is the upper of the two middle values: 1, 2, 3 and 10 ms give 3 ms,
    // where MedianOf below would give 2.5.
    g.median = all[all.size() / 2];
    g.longest = all.back();
  }
  return g;
}

}  // namespace

// Reads the file afresh on every call, so it can be asked during a run and again later. Only "gap"
// entries count towards skip: with three of them, a skip of 1 returns the last two. Nanoseconds
// become seconds.
Gaps GapLog::Read(long skip) const {
  std::vector<double> all;
  std::ifstream in(path_);
  std::string word;
  long long ns = 0;
  long seen = 0;
  while (in >> word >> ns) {
    if (word == "gap" && seen++ >= skip) all.push_back(static_cast<double>(ns) * 1e-9);
  }
  return GapsOf(std::move(all));
}

// Computes all figures again from the remaining gaps; an index past the end removes nothing.
Gaps Gaps::Without(std::size_t index) const {
  std::vector<double> rest = inOrder;
  if (index < rest.size()) rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(index));
  return GapsOf(std::move(rest));
}

MinimalHostRun RunMinimalHost(const std::string& log,
                              const std::vector<std::string>& emulatorArguments,
                              int bitsPerSecond) {
  MinimalHostRun run;
  const std::string frames = TemporaryFile("tovrex-frames");
  // The unnamed stream is closed at the end of this statement, so the whole log is in the file
  // before the host opens it.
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
    // A clean exit is not enough: all four figures must be found in the output.
    run.ok = ran && std::sscanf(out.c_str(), "wall %lf cpu %lf exchanges %ld bytes %ld", &run.wall,
                                &run.cpu, &exchanges, &bytes) == 4;
    run.lineSeconds = bitsPerSecond > 0 ? static_cast<double>(bytes) * 10 / bitsPerSecond : 0;
    // The emulator notes a gap as soon as it has the request.
  }
  // Read only after the block has destroyed the emulator object.
  run.gaps = gaps.Read();
  ::unlink(frames.c_str());
  return run;
}

namespace {

double MedianOf(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

void PairSummary::Print(const char* host) const {
  // Line and rate pairs in the order they first ran, which is the order of the printed rows.
  std::vector<std::pair<std::string, int>> keys;
  for (const PairFigures& f : runs_) {
    const std::pair<std::string, int> key{f.line, f.bitsPerSecond};
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
  }
  if (runs_.size() == keys.size()) return;  // one run of each: nothing to sum up
  std::printf("\nmedians over the runs (%s against the minimal host)\n", host);
  std::printf("%-8s %6s %5s | %8s %8s %8s | %8s %8s %8s | %7s\n", "line", "bit/s", "runs",
              "added %", "min. %", "diff %", "diff lo", "diff hi", "med ms", "cpu %");
  for (const auto& [line, rate] : keys) {
    std::vector<double> added, minimal, diff, med, minMed, cpu;
    for (const PairFigures& f : runs_) {
      if (f.line != line || f.bitsPerSecond != rate) continue;
      added.push_back(f.addedPercent);
      minimal.push_back(f.minimalPercent);
      // The difference is taken within a run, so its median need not equal the difference of the
      // medians: 0.30, 0.50, 0.40 against 0.10, 0.45, 0.15 gives 0.20, not 0.25.
      diff.push_back(f.addedPercent - f.minimalPercent);
      med.push_back(f.medianMs);
      minMed.push_back(f.minimalMedianMs);
      cpu.push_back(f.cpuPercent);
    }
    // Every key came from a run, so diff has at least one value and both iterators can be
    // dereferenced.
    const auto [lo, hi] = std::minmax_element(diff.begin(), diff.end());
    std::printf("%-8s %6d %5zu | %8.3f %8.3f %+8.3f | %+8.3f %+8.3f %3.3f/%.3f | %7.2f\n",
                line.c_str(), rate, diff.size(), MedianOf(added), MedianOf(minimal), MedianOf(diff),
                *lo, *hi, MedianOf(med), MedianOf(minMed), MedianOf(cpu));
  }
  std::fflush(stdout);
}

}  // namespace tovrex::bench
