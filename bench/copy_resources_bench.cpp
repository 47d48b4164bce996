// What one tovrex-cli copy costs the machine, picture size by picture size:
// the CPU time and the peak memory (resident set) of the real program, as
// the system accounts them for the child process, for a 50 KB, a 500 KB and
// a 5 MB picture. A run that lists the same camera without copying gives the
// program's own size; the copies must not need more as the picture grows.
//
//   copy_resources_bench [--speed 9600|19200|38400 [--line KIND]] [--html] [SIZE ...]
//   TOVREX_BENCH_FOLDER=/dev/shm copy_resources_bench ...
//
// --line says how the emulator hands the line's bytes over (uart, fifo4,
// fifo8, fifo14, burst32, burst, usb1, usb16; see line_options.h). --html
// copies with the HTML index, so that writing the pages and the index is
// counted. On a paced line the run is also set against the line time of
// every frame it sent and received (10 bits a byte), and the host's time
// between the replies and the next requests, as the emulator saw it, is put
// beside that of the minimal host on the same frames.
// Without --speed the emulator answers at once, so the CPU time per
// megabyte is the program's work alone; with --speed the wall time is the
// line's and the CPU share of it is what a user's machine spends.
// Goals: flat peak memory; CPU at most 1% of the wall time on a paced line,
// and the program adds at most 0.3% to the line time.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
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

// With a paced line: the line time of the run's frames, the host's time
// between replies and requests, and the minimal host's on the same frames.
struct LineFigures {
  double seconds = 0;
  double added = 0;
  double minimalAdded = 0;
  bool minimalOk = false;
};

void Print(const char* what, long size, const ChildCost& c, long copied, const LineFigures& line) {
  const double lineSeconds = line.seconds;
  const double megabytes = static_cast<double>(copied) / (1 << 20);
  std::printf("%-6s %9ld %9.2f %9.3f %7.2f %11.1f %9ld %6d", what, size, c.wall, c.cpu,
              c.wall > 0 ? c.cpu / c.wall * 100 : 0.0,
              megabytes > 0 ? c.cpu * 1000 / megabytes : 0.0, c.peakKilobytes, c.status);
  if (lineSeconds > 0) {
    std::printf(" %9.2f %7.2f %8.3f %8.3f", lineSeconds, (c.wall / lineSeconds - 1) * 100,
                line.added / lineSeconds * 100,
                line.minimalOk ? line.minimalAdded / lineSeconds * 100 : 0.0);
  }
  std::printf("\n");
  std::fflush(stdout);
}

LineFigures LineOf(const std::string& log, const bench::GapLog& gaps,
                   const std::vector<std::string>& camera, const std::string& speed) {
  LineFigures line;
  if (speed.empty()) return line;
  const int rate = std::atoi(speed.c_str());
  line.seconds = bench::LineSeconds(log, rate);
  line.added = gaps.Read().seconds;
  const bench::MinimalHostRun minimal = bench::RunMinimalHost(log, camera, rate);
  line.minimalOk = minimal.ok;
  line.minimalAdded = minimal.gaps.seconds;
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  std::string speed;
  std::vector<std::string> delivery;
  std::string kindName = "burst";
  bool html = false;
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    bench::LineKind kind;
    if (a == "--speed" && i + 1 < argc) {
      speed = argv[++i];
    } else if (a == "--line" && i + 1 < argc && bench::LineKindOf(argv[i + 1], kind)) {
      ++i;
      kindName = kind.name;
      delivery = kind.args;
    } else if (a == "--html") {
      html = true;
    } else {
      sizes.push_back(std::atol(a.c_str()));
    }
  }
  if (sizes.empty()) sizes = {50 * 1024, 500 * 1024, 5 * 1024 * 1024};

  std::string mode = speed.empty() ? "unpaced" : speed + " bit/s, " + kindName;
  if (html) mode += ", with the HTML index";
  std::printf("line: %s\n", mode.c_str());
  std::printf("%-6s %9s %9s %9s %7s %11s %9s %6s%s\n", "run", "picture", "wall s", "cpu s", "cpu %",
              "cpu ms/MB", "peak KB", "status",
              speed.empty() ? "" : "    line s  over %  added %  minimal %");
  for (const long size : sizes) {
    std::vector<std::string> camera{"--pictures", "1", "--picture-size", std::to_string(size)};
    if (!speed.empty()) camera.insert(camera.end(), {"--speed", speed});
    camera.insert(camera.end(), delivery.begin(), delivery.end());
    const auto out = BenchFolder() / ("tovrex-resources-" + std::to_string(::getpid()));
    std::filesystem::create_directories(out);

    std::vector<std::string> line;
    if (!speed.empty()) line = {"--speed", speed};
    const auto withGaps = [&camera](const bench::GapLog& gaps) {
      std::vector<std::string> a = camera;
      const std::vector<std::string> g = gaps.EmulatorArguments();
      a.insert(a.end(), g.begin(), g.end());
      return a;
    };
    {
      bench::GapLog gaps;
      std::string log;
      ChildCost cost;
      {
        EmulatorProcess emulator(withGaps(gaps));
        std::vector<std::string> list{"list", "--device", emulator.Device()};
        list.insert(list.end(), line.begin(), line.end());
        cost = RunCli(list);
        log = emulator.LogText();
      }
      Print("list", size, cost, 0, LineOf(log, gaps, camera, speed));
    }
    {
      bench::GapLog gaps;
      std::string log;
      ChildCost cost;
      {
        EmulatorProcess emulator(withGaps(gaps));
        std::vector<std::string> copy{
            "copy", "--device", emulator.Device(), "--out", out.string(), "--select", "1"};
        copy.insert(copy.end(), line.begin(), line.end());
        if (html) copy.push_back("--html");
        cost = RunCli(copy);
        log = emulator.LogText();
      }
      long copied = 0;
      for (const auto& e : std::filesystem::directory_iterator(out)) {
        if (e.path().extension() == ".jpg")
          copied += static_cast<long>(std::filesystem::file_size(e.path()));
      }
      Print(html ? "copy+h" : "copy", size, cost, copied, LineOf(log, gaps, camera, speed));
      if (copied != size) std::printf("       copied %ld bytes of %ld\n", copied, size);
    }
    std::filesystem::remove_all(out);
  }
  return 0;
}
