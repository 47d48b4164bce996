// What one tovrex-cli copy costs the machine, picture size by picture size:
// the CPU time and the peak memory (resident set) of the real program, as
// the system accounts them for the child process, for a 50 KB, a 500 KB and
// a 5 MB picture. A run that lists the same camera without copying gives the
// program's own size; the copies must not need more as the picture grows.
//
//   copy_resources_bench [--speed 9600|19200|38400 [--uart | --adapter-latency MS]] [SIZE ...]
//   TOVREX_BENCH_FOLDER=/dev/shm copy_resources_bench ...
//
// --uart and --adapter-latency are passed to the emulator: the line hands
// its bytes over one at a time, or in packets held by a USB adapter's latency
// timer. On a paced line the run's wall time is also set against the line
// time of every frame it sent and received (10 bits a byte).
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

#include "line_floor.h"
#include "support/emulator_process.h"

namespace {

using namespace tovrex;

// Where the pictures are written: TOVREX_BENCH_FOLDER (/dev/shm keeps a busy
// disk out of the figures), or the system's temporary folder.
std::filesystem::path BenchFolder() {
  const char* folder = std::getenv("TOVREX_BENCH_FOLDER");
  return folder != nullptr && *folder != '\0' ? std::filesystem::path(folder)
                                              : std::filesystem::temp_directory_path();
}

double Monotonic() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

struct ChildCost {
  int status = -1;
  double wall = 0;
  double cpu = 0;
  long peakKilobytes = 0;
};

// Runs tovrex-cli with its output thrown away; the costs are the child's own.
ChildCost RunCli(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{TOVREX_CLI_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ChildCost cost;
  const double start = Monotonic();
  const pid_t pid = ::fork();
  if (pid == 0) {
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
  cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  cost.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  cost.peakKilobytes = usage.ru_maxrss;
  return cost;
}

// With a paced line: the line time of the run's frames and the time the same
// frames take with a host that does nothing else (the line's floor).
struct LineFigures {
  double seconds = 0;
  double floorSeconds = 0;
};

void Print(const char* what, long size, const ChildCost& c, long copied, const LineFigures& line) {
  const double lineSeconds = line.seconds;
  const double megabytes = static_cast<double>(copied) / (1 << 20);
  std::printf("%-6s %9ld %9.2f %9.3f %7.2f %11.1f %9ld %6d", what, size, c.wall, c.cpu,
              c.wall > 0 ? c.cpu / c.wall * 100 : 0.0,
              megabytes > 0 ? c.cpu * 1000 / megabytes : 0.0, c.peakKilobytes, c.status);
  if (lineSeconds > 0) {
    std::printf(" %9.2f %7.2f %8.2f %8.2f", lineSeconds, (c.wall / lineSeconds - 1) * 100,
                (line.floorSeconds / lineSeconds - 1) * 100,
                (c.wall - line.floorSeconds) / lineSeconds * 100);
  }
  std::printf("\n");
  std::fflush(stdout);
}

// The line time of everything the emulator logged, and the floor of the same
// frames on a fresh emulator started alike; nothing on an unpaced line.
LineFigures LineOf(const EmulatorProcess& emulator, const std::vector<std::string>& camera,
                   const std::string& speed) {
  LineFigures line;
  if (speed.empty()) return line;
  const std::string log = emulator.LogText();
  const int rate = std::atoi(speed.c_str());
  line.seconds = static_cast<double>(tovrex::bench::LineBytes(log)) * 10 / rate;
  const tovrex::bench::LineFloor floor = tovrex::bench::MeasureLineFloor(log, camera, rate);
  line.floorSeconds = floor.ok ? floor.wall : line.seconds;
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  std::string speed;
  std::vector<std::string> delivery;
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--speed" && i + 1 < argc) {
      speed = argv[++i];
    } else if (a == "--uart") {
      delivery = {"--uart"};
    } else if (a == "--adapter-latency" && i + 1 < argc) {
      delivery = {"--adapter-latency", argv[++i]};
    } else {
      sizes.push_back(std::atol(a.c_str()));
    }
  }
  if (sizes.empty()) sizes = {50 * 1024, 500 * 1024, 5 * 1024 * 1024};

  std::string mode = speed.empty() ? "unpaced" : speed + " bit/s";
  for (const std::string& d : delivery) mode += " " + d;
  std::printf("line: %s\n", mode.c_str());
  std::printf("%-6s %9s %9s %9s %7s %11s %9s %6s%s\n", "run", "picture", "wall s", "cpu s", "cpu %",
              "cpu ms/MB", "peak KB", "status", speed.empty() ? "" : "    line s  over %  floor %  added %");
  for (const long size : sizes) {
    std::vector<std::string> camera{"--pictures", "1", "--picture-size", std::to_string(size)};
    if (!speed.empty()) camera.insert(camera.end(), {"--speed", speed});
    camera.insert(camera.end(), delivery.begin(), delivery.end());
    const auto out = BenchFolder() / ("tovrex-resources-" + std::to_string(::getpid()));
    std::filesystem::create_directories(out);

    std::vector<std::string> line;
    if (!speed.empty()) line = {"--speed", speed};
    {
      EmulatorProcess emulator(camera);
      std::vector<std::string> list{"list", "--device", emulator.Device()};
      list.insert(list.end(), line.begin(), line.end());
      const ChildCost cost = RunCli(list);
      Print("list", size, cost, 0, LineOf(emulator, camera, speed));
    }
    {
      EmulatorProcess emulator(camera);
      std::vector<std::string> copy{
          "copy", "--device", emulator.Device(), "--out", out.string(), "--select", "1"};
      copy.insert(copy.end(), line.begin(), line.end());
      const ChildCost cost = RunCli(copy);
      long copied = 0;
      for (const auto& e : std::filesystem::directory_iterator(out)) {
        copied += static_cast<long>(std::filesystem::file_size(e.path()));
      }
      Print("copy", size, cost, copied, LineOf(emulator, camera, speed));
      if (copied != size) std::printf("       copied %ld bytes of %ld\n", copied, size);
    }
    std::filesystem::remove_all(out);
  }
  return 0;
}
