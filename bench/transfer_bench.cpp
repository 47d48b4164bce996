// Copies one picture from camera-emulator paced at 38400 bit/s and compares
// the time it took with the time its frames need on the line: every byte of
// every frame in both directions, 10 bits a byte, at 38400 bit/s. Also the CPU
// time of the copy and the peak memory of the process, for a 50 KB and a 5 MB
// picture (each in a process of its own, so the peaks do not mix).
//
//   transfer_bench [--unpaced] [SIZE ...]     sizes in bytes; default 51200 5242880
//
// Goals: within 1% of the line time, CPU under 5% of the wall time, peak memory
// that does not grow with the picture. At 38400 bit/s the 5 MB picture takes
// about 23 minutes.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/message_box.h"
#include "platform/qt_event_pump.h"
#include "platform/terminal_serial_port.h"
#include "support/emulator_process.h"
#include "transfer/copy_session.h"

namespace {

using namespace tovrex;

constexpr double kLineRate = 38400;

class PrintedMessages final : public MessageSink {
 public:
  MessageAnswer Show(const MessageRequest& r) override {
    std::fprintf(stderr, "message: %s\n", r.text.c_str());
    return MessageAnswer::Ok;
  }
};

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Bytes of the logged frames ("C0 00 02 ..." lines) from `first` on.
std::size_t FrameBytes(const std::vector<std::string>& frames, std::size_t first) {
  std::size_t bytes = 0;
  for (std::size_t i = first; i < frames.size(); ++i) bytes += (frames[i].size() + 1) / 3;
  return bytes;
}

struct Measured {
  double wall = 0;
  double ideal = 0;
  double cpu = 0;
  long peakKilobytes = 0;
  int result = -1;
};

// Runs in a process of its own: lists one picture, then times its copy.
Measured CopyOnce(std::size_t size, bool paced) {
  EnsureCoreApplication();
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("tovrex-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(out);
  std::vector<std::string> arguments{"--pictures", "1", "--picture-size", std::to_string(size)};
  if (paced) arguments.insert(arguments.end(), {"--speed", "38400"});
  EmulatorProcess emulator(arguments);

  TerminalSerialPort port;
  port.SetDevice(emulator.Device());
  port.ApplySettings(LineSettings{38400});
  Measured m;
  if (port.Open().failure != PortOpenFailure::None) return m;
  QtEventPump pump;
  SystemClock clock;
  CameraLink link(port, pump, clock);
  link.InitSequence();
  PictureTable table;
  Settings settings;
  settings.OutputFolder = out.string();
  SessionObserver quiet;
  PrintedMessages messages;
  SessionSetup setup;
  setup.mode = CopyMode::Selective;
  setup.programFolder = out.string();
  CopySession session(link, table, settings, setup, quiet, messages, clock, pump);
  session.Open();
  session.Choose(CellNumber(1));

  const std::size_t framesBefore = emulator.HostFrames().size() + emulator.CameraFrames().size();
  const double cpuBefore = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  m.result = session.CopySelectedPictures().Number();
  m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.cpu = CpuSeconds() - cpuBefore;
  session.Cancel();
  // Before the log is read into memory for counting.
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  m.peakKilobytes = u.ru_maxrss;

  // The copy's frames: everything logged after the listing, up to the close.
  emulator.Stop();
  std::vector<std::string> frames;
  std::istringstream log(emulator.LogText());
  for (std::string line; std::getline(log, line);) {
    if (line.rfind("H> ", 0) == 0 || line.rfind("C> ", 0) == 0) frames.push_back(line.substr(3));
  }
  // The last two frames are the Disconnect of the cancel button and its reply.
  const std::size_t last = frames.size() >= 2 ? frames.size() - 2 : frames.size();
  frames.resize(last);
  m.ideal = FrameBytes(frames, framesBefore) * 10 / kLineRate;

  std::filesystem::remove_all(out);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  bool paced = true;
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--unpaced") {
      paced = false;
    } else {
      sizes.push_back(std::strtoull(a.c_str(), nullptr, 10));
    }
  }
  if (sizes.empty()) sizes = {50 * 1024, 5 * 1024 * 1024};

  std::printf("%10s  %10s  %10s  %8s  %10s  %8s  %10s  %s\n", "picture", "wall s", "line s",
              "over %", "cpu s", "cpu %", "peak KB", "result");
  for (const std::size_t size : sizes) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return 1;
    const pid_t child = fork();
    if (child == 0) {
      close(pipeEnds[0]);
      const Measured m = CopyOnce(size, paced);
      if (write(pipeEnds[1], &m, sizeof m) != sizeof m) _exit(1);
      _exit(0);
    }
    close(pipeEnds[1]);
    Measured m;
    const bool got = read(pipeEnds[0], &m, sizeof m) == sizeof m;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!got) {
      std::printf("%10zu  failed\n", size);
      continue;
    }
    std::printf("%10zu  %10.2f  %10.2f  %8.2f  %10.3f  %8.2f  %10ld  %d\n", size, m.wall, m.ideal,
                m.ideal > 0 ? (m.wall / m.ideal - 1) * 100 : 0.0, m.cpu,
                m.wall > 0 ? m.cpu / m.wall * 100 : 0.0, m.peakKilobytes, m.result);
    std::fflush(stdout);
  }
  return 0;
}
