// What tovrex-cli adds to the line time on every kind of line, side by side
// with the minimal reference host, measured from the line's side.
//
// For each way of handing the bytes over (one at a time; a 16550's FIFO
// triggered at 4, 8 and 14 bytes with its four-character time-out; 32-byte
// bursts; USB packets with a latency timer of 1 and 16 ms) and each rate, a
// real `tovrex-cli copy --all` runs as a child process against the camera
// emulator paced at that rate; the emulator notes, for every reply, the time
// from handing over its last byte to reading the host's next request. The
// same frames are then played by the minimal host (bench/minimal_host.cpp)
// against a fresh emulator started alike. "added" is the sum of those times:
// what the host took beyond the line on every exchange, noticing the end of
// each reply included.
//
//   line_kinds_bench [--rates 38400,9600] [--size BYTES] [--pictures N]
//                    [--line all|KIND,...] [--runs N] [--html]
//   TOVREX_BENCH_FOLDER=/dev/shm line_kinds_bench ...
//
// Default: two pictures of 30,000 bytes, every kind, at 38400 and 9600 bit/s.
// Goals: tovrex-cli adds no more than the minimal host (within 0.05% of the
// line time), at most 0.3% of the ideal line time on every line but the USB
// adapter with the 16 ms timer, and its CPU time is at most 1% of the wall
// time (the whole process, its start and end included).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_run.h"
#include "line_options.h"
#include "line_side.h"
#include "support/emulator_process.h"

namespace {

using namespace tovrex;

using bench::BenchFolder;
using bench::ChildCost;
using bench::RunCli;

}  // namespace

int main(int argc, char** argv) {
  bench::LineOptions defaults;
  defaults.rates = {38400, 9600};
  defaults.size = 30000;
  defaults.pictures = 2;
  defaults.kinds = bench::EveryLineKind();
  const bench::LineOptions o = bench::ParseLineOptions(argc, argv, defaults);
  std::printf("%d picture(s) of %ld bytes%s; tovrex-cli copy --all against the minimal host\n",
              o.pictures, o.size, o.html ? ", with the HTML index" : "");
  std::printf("%-8s %6s %8s %8s | %9s %8s %7s %7s | %9s %8s %7s | %8s %7s %6s\n", "line", "bit/s",
              "line s", "wall s", "added s", "added %", "ratio", "med ms", "min. s", "min. %",
              "med ms", "diff %", "cpu %", "status");
  bench::PairSummary summary;
  for (int run = 0; run < o.runs; ++run) {
    for (const bench::LineKind& kind : o.kinds) {
      for (const int rate : o.rates) {
        std::vector<std::string> camera{"--pictures",     std::to_string(o.pictures),
                                        "--picture-size", std::to_string(o.size),
                                        "--speed",        std::to_string(rate)};
        camera.insert(camera.end(), kind.args.begin(), kind.args.end());
        const auto out = BenchFolder() / ("tovrex-kinds-" + std::to_string(::getpid()));
        std::filesystem::create_directories(out);
        bench::GapLog gaps;
        std::vector<std::string> withGaps = camera;
        const std::vector<std::string> g = gaps.EmulatorArguments();
        withGaps.insert(withGaps.end(), g.begin(), g.end());
        std::string log;
        ChildCost cost;
        {
          EmulatorProcess emulator(withGaps);
          std::vector<std::string> copy{"copy",    "--device",           emulator.Device(),
                                        "--out",   out.string(),         "--all",
                                        "--speed", std::to_string(rate), "--quiet"};
          if (o.html) copy.push_back("--html");
          cost = RunCli(copy);
          log = emulator.LogText();
        }
        std::filesystem::remove_all(out);
        const bench::Gaps mine = gaps.Read();
        const double line = bench::LineSeconds(log, rate);
        const bench::MinimalHostRun minimal = bench::RunMinimalHost(log, camera, rate);
        const double addedPercent = line > 0 ? mine.seconds / line * 100 : 0;
        const double minimalPercent =
            line > 0 && minimal.ok ? minimal.gaps.seconds / line * 100 : 0;
        std::printf(
            "%-8s %6d %8.2f %8.2f | %9.4f %8.3f %7.4f %7.3f | %9.4f %8.3f %7.3f | %+8.3f %7.2f "
            "%6d\n",
            kind.name.c_str(), rate, line, cost.wall, mine.seconds, addedPercent,
            line > 0 ? (line + mine.seconds) / line : 0, mine.median * 1000, minimal.gaps.seconds,
            minimalPercent, minimal.gaps.median * 1000, addedPercent - minimalPercent,
            cost.wall > 0 ? cost.cpu / cost.wall * 100 : 0, cost.status);
        std::fflush(stdout);
        summary.Add({kind.name, rate, addedPercent, minimalPercent, mine.median * 1000,
                     minimal.gaps.median * 1000, cost.wall > 0 ? cost.cpu / cost.wall * 100 : 0});
      }
    }
  }
  summary.Print("tovrex-cli");
  return 0;
}
