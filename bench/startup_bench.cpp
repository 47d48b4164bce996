// Start-up time of the main window: from the moment the program's process
// is started to the main window shown (its show event) and first painted,
// on the offscreen platform. Each run is a fresh process that starts the
// program as the tovrex binary does (the same objects, the same load step:
// single-instance test, settings file, layout, captions) in a program folder
// of its own, so the loading of the libraries counts too. Two kinds of
// start: the first one (no TOVREX.INI yet: the defaults are written) and a
// later one (TOVREX.INI is read).
//
//   startup_bench [--runs N]        N runs of each kind, default 20
//
// Goal: the window up well within a second (what a user takes as "at once").
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/instance_lock.h"
#include "settings/settings_location.h"
#include "ui/common/beep.h"
#include "ui/common/message_box_sink.h"
#include "ui/main/camera_port.h"
#include "ui/main/comm_demo.h"
#include "ui/main/folder_windows.h"
#include "ui/main/program_context.h"
#include "ui/main/start_up.h"
#include "ui/transfer/qt_transfer_opener.h"

namespace {

double Monotonic() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Notes when the main window is shown and first painted, then ends the run.
class WindowWatch final : public QObject {
 public:
  explicit WindowWatch(QWidget& window) : window_(window) {}
  double shown = 0;
  double painted = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_) {
      if (event->type() == QEvent::Show && shown == 0) shown = Monotonic();
      if (event->type() == QEvent::Paint && painted == 0) {
        painted = Monotonic();
        QCoreApplication::exit(0);
      }
    }
    return false;
  }

 private:
  QWidget& window_;
};

// The program's start, as src/ui/app/main.cpp makes it, in `folder`.
int RunProgram(int argc, char** argv, const std::string& folder) {
  using namespace tovrex;
  const double entered = Monotonic();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tovrex"));
  QApplication::setQuitOnLastWindowClosed(false);
  QtMessageSink messages;
  SystemBeeper beeper;
  ProgramContext context(messages, beeper);
  context.endProgram = [](int exitCode) { QCoreApplication::exit(exitCode); };
  InstanceLock lock(folder + "tovrex.lock");
  SerialCameraPort port(context);
  QtTransferOpener transfer(port.Link());
  FolderWindows folders(context);
  CommDemo window(context, port, transfer, folders);
  WindowWatch watch(window);
  window.installEventFilter(&watch);

  if (RunStartUp(window, context, lock, LocateSettings(folder)) != StartUpOutcome::Shown) return 2;
  const int status = QApplication::exec();
  std::printf("%.9f %.9f %.9f\n", entered, watch.shown, watch.painted);
  return status;
}

struct Times {
  double entered = 0;  // main() reached
  double shown = 0;
  double painted = 0;
};

bool StartOnce(bool firstStart, Times& times) {
  char pattern[] = "/tmp/tovrex-startup-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return false;
  const std::string folder = std::string(pattern) + "/";
  if (!firstStart) {
    // As the program left it after an earlier run.
    std::FILE* ini = std::fopen((folder + tovrex::kSettingsFileName).c_str(), "wb");
    if (ini == nullptr) return false;
    std::fprintf(ini, " 1 \r\n 2 \r\n 1 \r\n 1 \r\n 1 \r\n%s\r\n 780           6675 \r\n",
                 folder.c_str());
    std::fclose(ini);
  }
  int out[2];
  if (::pipe(out) != 0) return false;
  const double started = Monotonic();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDERR_FILENO);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const char* argv[] = {"/proc/self/exe", "--program", folder.c_str(), nullptr};
    ::execv("/proc/self/exe", const_cast<char**>(argv));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  if (std::sscanf(text.c_str(), "%lf %lf %lf", &times.entered, &times.shown, &times.painted) != 3) {
    return false;
  }
  times.entered -= started;
  times.shown -= started;
  times.painted -= started;
  return true;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--program") return RunProgram(argc, argv, argv[2]);
  int runs = 20;
  if (argc == 3 && std::string(argv[1]) == "--runs") runs = std::atoi(argv[2]);

  std::printf("%-13s %5s %15s %15s %15s %15s\n", "start", "runs", "main() ms", "shown ms",
              "painted ms", "painted max ms");
  for (const bool first : {true, false}) {
    std::vector<double> entered, shown, painted;
    for (int i = 0; i < runs; ++i) {
      Times t;
      if (!StartOnce(first, t)) {
        std::printf("a start failed\n");
        return 1;
      }
      entered.push_back(t.entered * 1000);
      shown.push_back(t.shown * 1000);
      painted.push_back(t.painted * 1000);
    }
    std::printf("%-13s %5d %15.1f %15.1f %15.1f %15.1f\n", first ? "first" : "later", runs,
                Median(entered), Median(shown), Median(painted),
                *std::max_element(painted.begin(), painted.end()));
    std::fflush(stdout);
  }
  return 0;
}
