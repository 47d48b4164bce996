// A copy run at 9600, 19200 and 38400 bit/s against the time its frames
// need on the line. The camera emulator paces both directions at the rate
// (10 bits a byte); the run is the transfer model's copy loop over the real
// serial adapter, so every exchange costs what it costs the program: the
// request written, the wait for the reply, the block written to the file.
// The line time counts every byte of every frame of the copy, both
// directions; what the run takes beyond it is the program's (and the
// emulator's) overhead.
//
//   line_rate_bench [--rates 9600,19200,38400] [--size BYTES] [--pictures N]
//                   [--line burst|uart|adapter] [--adapter-latency MS] [--runs N]
//   TOVREX_BENCH_FOLDER=/dev/shm line_rate_bench ...
//
// --line says how the emulator hands the bytes of the line over: a few at a
// time as they come due (burst, the default), each on its own (uart, a line
// without FIFO), or in packets held by a USB adapter's latency timer
// (adapter, 16 ms unless --adapter-latency says otherwise).
// Default: one picture of 51200 bytes at each rate (about 55 s at 9600).
// First it prints how late the machine delivers bytes on a pseudo-terminal
// at that moment: the emulator's line is one, and a loaded machine makes
// every exchange later by that much, whatever the program does.
// "host ms /exch." is the program's part of each exchange of the copy as the
// line's side sees it: from the emulator handing over the reply's last byte
// to its reading the next request (the emulator's gap log), so noticing that
// the reply is complete is in it; "min. ms /exch." is the same for the
// minimal host (bench/minimal_host.cpp) on the same frames, in the same run.
// Each rate runs in a process of its own. Goals: the program adds at most
// 0.3% to the line time; CPU at most 1% of the wall time.
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_run.h"
#include "common/message_box.h"
#include "line_options.h"
#include "line_side.h"
#include "platform/qt_event_pump.h"
#include "platform/terminal_serial_port.h"
#include "support/emulator_process.h"
#include "transfer/copy_session.h"

namespace {

using namespace tovrex;

using bench::BenchFolder;

double Now(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The real port, counting how often the program waits on it.
class TimedPort final : public SerialPort {
 public:
  void ApplySettings(const LineSettings& settings) override { port_.ApplySettings(settings); }
  int BitsPerSecond() const override { return port_.BitsPerSecond(); }
  void SetDevice(const std::string& device) override { port_.SetDevice(device); }
  std::string Device() const override { return port_.Device(); }
  PortOpenResult Open() override { return port_.Open(); }
  void Close() override { port_.Close(); }
  bool IsOpen() const override { return port_.IsOpen(); }
  bool Write(const Bytes& bytes) override { return port_.Write(bytes); }
  std::size_t BytesWaiting() override { return port_.BytesWaiting(); }
  Bytes ReadAll() override { return port_.ReadAll(); }
  bool WaitForBytes(Duration timeout) override {
    ++waits;
    return port_.WaitForBytes(timeout);
  }
  bool WaitForCount(std::size_t count, Duration timeout) override {
    ++waits;
    return port_.WaitForCount(count, timeout);
  }
  void DiscardInput() override { port_.DiscardInput(); }
  void Sleep(Duration duration) override {
    ++waits;
    port_.Sleep(duration);
  }
  bool LineLost() override { return port_.LineLost(); }

  void Restart() { waits = 0; }
  long waits = 0;

 private:
  TerminalSerialPort port_;
};

class MessagesToStderr final : public MessageSink {
 public:
  MessageAnswer Show(const MessageRequest& request) override {
    std::fprintf(stderr, "line_rate_bench: message \"%s\"\n", request.text.c_str());
    return MessageAnswer::Ok;
  }
};

struct Figures {
  int rate = 0;
  int result = -1;
  long bytesCopied = 0;
  long lineBytes = 0;  // every byte of the copy's frames, both directions
  long exchanges = 0;
  double wall = 0;
  double line = 0;  // lineBytes at 10 bits a byte
  double cpu = 0;
  double host = 0;     // the program's part of an exchange of the copy, from the line's side
  double minimal = 0;  // the minimal host's part an exchange, on the same frames
  long waits = 0;      // waits on the port
};

// The frame lines of the emulator's log, in order.
std::vector<std::string> FrameLines(const std::string& log) {
  std::vector<std::string> frames;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("H> ", 0) == 0 || line.rfind("C> ", 0) == 0) frames.push_back(line.substr(3));
  }
  return frames;
}

Figures CopyAtRate(int rate, long size, int pictures, const std::vector<std::string>& line) {
  Figures f;
  f.rate = rate;
  EnsureCoreApplication();
  const auto out = BenchFolder() / ("tovrex-line-rate-" + std::to_string(::getpid()));
  std::filesystem::create_directories(out);
  std::vector<std::string> arguments{"--pictures",     std::to_string(pictures),
                                     "--picture-size", std::to_string(size),
                                     "--speed",        std::to_string(rate)};
  arguments.insert(arguments.end(), line.begin(), line.end());
  bench::GapLog gaps;
  std::vector<std::string> withGaps = arguments;
  const std::vector<std::string> g = gaps.EmulatorArguments();
  withGaps.insert(withGaps.end(), g.begin(), g.end());
  EmulatorProcess camera(withGaps);

  TimedPort port;
  port.SetDevice(camera.Device());
  port.ApplySettings(LineSettings{rate});
  if (port.Open().failure != PortOpenFailure::None) return f;
  QtEventPump pump;
  SystemClock clock;
  CameraLink link(port, pump, clock);
  link.InitSequence();
  PictureTable pictureTable;
  Settings settings;
  settings.OutputFolder = out.string();
  SessionObserver quiet;
  MessagesToStderr messages;
  SessionSetup setup;
  setup.mode = CopyMode::Selective;
  setup.programFolder = out.string();
  CopySession session(link, pictureTable, settings, setup, quiet, messages, clock, pump);
  session.Open();
  session.ChooseAll();

  const std::size_t before = FrameLines(camera.LogText()).size();
  const long gapsBefore = gaps.Read().exchanges;
  const double cpuBefore = Now(CLOCK_PROCESS_CPUTIME_ID);
  port.Restart();
  const double start = Now(CLOCK_MONOTONIC);
  f.result = session.CopySelectedPictures().Number();
  f.wall = Now(CLOCK_MONOTONIC) - start;
  f.cpu = Now(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
  f.waits = port.waits;

  // The emulator logs a reply just after it has sent it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::vector<std::string> frames = FrameLines(camera.LogText());
  for (std::size_t i = before; i < frames.size(); ++i) f.lineBytes += (frames[i].size() + 1) / 3;
  f.exchanges = static_cast<long>(frames.size() - before) / 2;
  // The gap before the copy's first request is the benchmark's own (between
  // the listing and the run): the host's part is that of the exchanges after
  // it, an exchange.
  const bench::Gaps copyGaps = gaps.Read(gapsBefore + 1);
  f.host = copyGaps.PerExchange();
  const bench::MinimalHostRun minimal = bench::RunMinimalHost(camera.LogText(), arguments, rate);
  f.minimal = minimal.ok ? minimal.gaps.PerExchange() : 0;
  f.line = static_cast<double>(f.lineBytes) * 10 / rate;
  for (const auto& e : std::filesystem::directory_iterator(out)) {
    f.bytesCopied += static_cast<long>(std::filesystem::file_size(e.path()));
  }
  session.Cancel();
  std::filesystem::remove_all(out);
  return f;
}

// How late the system hands a byte written to a pseudo-terminal to its
// reader: every exchange pays it twice, whatever the program does, and it
// grows with the machine's load (the terminal's bytes are pushed by a kernel
// worker that must be scheduled).
void PrintTerminalLatency() {
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  int stamps[2];
  if (::pipe(stamps) != 0) return;
  constexpr int kSamples = 200;
  const pid_t writer = ::fork();
  if (writer == 0) {
    for (int i = 0; i < kSamples; ++i) {
      const double sent = Now(CLOCK_MONOTONIC);
      (void)!::write(stamps[1], &sent, sizeof sent);
      (void)!::write(master, "x", 1);
      ::usleep(3000);
    }
    ::_exit(0);
  }
  std::vector<double> late;
  while (static_cast<int>(late.size()) < kSamples) {
    pollfd entry{slave, POLLIN, 0};
    if (::poll(&entry, 1, 1000) <= 0) break;
    const double got = Now(CLOCK_MONOTONIC);
    char bytes[64];
    const ssize_t n = ::read(slave, bytes, sizeof bytes);
    for (ssize_t i = 0; i < n; ++i) {
      double sent = 0;
      if (::read(stamps[0], &sent, sizeof sent) != sizeof sent) break;
      late.push_back((got - sent) * 1000);
    }
  }
  ::waitpid(writer, nullptr, 0);
  ::close(master);
  ::close(slave);
  ::close(stamps[0]);
  ::close(stamps[1]);
  if (late.empty()) return;
  std::sort(late.begin(), late.end());
  std::printf("pseudo-terminal delivery now: median %.2f ms, 90%% %.2f ms, max %.2f ms\n",
              late[late.size() / 2], late[late.size() * 9 / 10], late.back());
}

}  // namespace

int main(int argc, char** argv) {
  tovrex::bench::LineOptions defaults;
  defaults.rates = {9600, 19200, 38400};
  tovrex::bench::LineKindOf("burst", defaults.kinds.emplace_back());
  const tovrex::bench::LineOptions o = tovrex::bench::ParseLineOptions(argc, argv, defaults);
  const std::vector<int>& rates = o.rates;
  const long size = o.size;
  const int pictures = o.pictures;
  const int runs = o.runs;
  const std::vector<std::string> line = o.Kind().args;
  std::printf("line: %s\n", o.Kind().name.c_str());

  // over ms/exch.: what each exchange took beyond its line time; of it, host
  // ms/exch. is the program's part as the line's side sees it, min. ms/exch.
  // the minimal host's.
  PrintTerminalLatency();
  std::printf("%7s %9s %10s %9s %9s %7s %8s %8s %8s %8s %7s %11s %8s %6s\n", "bit/s", "bytes",
              "line bytes", "wall s", "line s", "over %", "over ms", "host ms", "min. ms", "cpu s",
              "cpu %", "cpu ms/MB", "waits/s", "result");
  std::printf("%7s %9s %10s %9s %9s %7s %8s %8s %8s\n", "", "", "", "", "", "", "/exch.", "/exch.",
              "/exch.");
  std::vector<int> schedule;
  for (int run = 0; run < runs; ++run) schedule.insert(schedule.end(), rates.begin(), rates.end());
  for (const int rate : schedule) {
    int ends[2];
    if (::pipe(ends) != 0) return 1;
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(ends[0]);
      const Figures f = CopyAtRate(rate, size, pictures, line);
      const bool sent = ::write(ends[1], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
      ::_exit(sent ? 0 : 1);
    }
    ::close(ends[1]);
    Figures f;
    const bool got = ::read(ends[0], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
    ::close(ends[0]);
    ::waitpid(child, nullptr, 0);
    if (!got) {
      std::printf("%7d failed\n", rate);
      continue;
    }
    const double megabytes = static_cast<double>(f.bytesCopied) / (1 << 20);
    const double exchanges = f.exchanges > 0 ? static_cast<double>(f.exchanges) : 1.0;
    std::printf("%7d %9ld %10ld %9.2f %9.2f %7.2f %8.2f %8.3f %8.3f %8.3f %7.2f %11.1f %8.0f %6d\n",
                f.rate, f.bytesCopied, f.lineBytes, f.wall, f.line, (f.wall / f.line - 1) * 100,
                (f.wall - f.line) / exchanges * 1000, f.host * 1000, f.minimal * 1000, f.cpu,
                f.cpu / f.wall * 100, megabytes > 0 ? f.cpu * 1000 / megabytes : 0.0,
                static_cast<double>(f.waits) / f.wall, f.result);
    std::fflush(stdout);
  }
  return 0;
}
