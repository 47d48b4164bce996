#pragma once
// The figures of a run as the line's side sees them. The camera emulator
// (with --gap-log) notes, for every reply, the time from the moment it handed
// the reply's last byte to the host to the moment it read the host's next
// request: the host's part of every exchange, noticing the end of the reply
// included, on the emulator's clock. The same frames are also played by the
// minimal reference host (bench/minimal_host.cpp, which reads at once and
// does nothing else) against a fresh emulator started alike, so that every
// figure has the least a host can take beside it, measured the same way in
// the same run.

#include <string>
#include <vector>

namespace tovrex::bench {

// Bytes of every frame in an emulator log, both directions ("H> " and "C> "
// lines, three characters a byte).
long LineBytes(const std::string& log);
// Their time on the line at `bitsPerSecond`, 10 bits a byte.
double LineSeconds(const std::string& log, int bitsPerSecond);

// The host's time between the replies and the next requests.
struct Gaps {
  long exchanges = 0;
  double seconds = 0;  // all of them
  double median = 0;
  double longest = 0;
  std::vector<double> inOrder;  // each exchange's, in the order of the exchanges
  double PerExchange() const {
    return exchanges > 0 ? seconds / static_cast<double>(exchanges) : 0;
  }
  // The same figures without the exchange at `index` (counted from 0).
  Gaps Without(std::size_t index) const;
};

// A file for the emulator's gap log, removed with the object (kept in the
// folder TOVREX_BENCH_KEEP_GAPS names, when set).
class GapLog {
 public:
  GapLog();
  ~GapLog();
  GapLog(const GapLog&) = delete;
  GapLog& operator=(const GapLog&) = delete;
  // The emulator's options that write the log.
  std::vector<std::string> EmulatorArguments() const { return {"--gap-log", path_}; }
  // The gaps noted so far, after the first `skip` of them.
  Gaps Read(long skip = 0) const;

 private:
  std::string path_;
};

struct MinimalHostRun {
  bool ok = false;
  double wall = 0;  // its first request written to the last reply read
  double cpu = 0;
  double lineSeconds = 0;
  Gaps gaps;
};

// Plays the frames of `log` with the minimal host against a new emulator
// started with `emulatorArguments` (pacing at `bitsPerSecond`).
MinimalHostRun RunMinimalHost(const std::string& log,
                              const std::vector<std::string>& emulatorArguments, int bitsPerSecond);

// One run of a host against a line, beside the minimal host's run of the
// same frames: what each added, as a share of the line time, and the median
// gap of an exchange.
struct PairFigures {
  std::string line;
  int bitsPerSecond = 0;
  double addedPercent = 0;
  double minimalPercent = 0;
  double medianMs = 0;
  double minimalMedianMs = 0;
  double cpuPercent = 0;
};

// Collects the runs of a benchmark and, with more than one run of a line,
// prints for each line and rate the medians over the runs: of the host's
// and the minimal host's sums, of their difference taken run by run, and of
// the median gaps. A single late wake-up moves one run's sum by up to a few
// tenths of a per cent on a busy machine; the median of the runs does not.
class PairSummary {
 public:
  void Add(const PairFigures& f) { runs_.push_back(f); }
  void Print(const char* host) const;

 private:
  std::vector<PairFigures> runs_;
};

}  // namespace tovrex::bench
