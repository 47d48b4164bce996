// Start-up time of the main window: from the moment the program's process
// is started (fork and exec) to the main window shown (its show event),
// mapped (the first expose event of its window: on a display, the moment it
// is on the screen) and first painted. Each run is a fresh process that
// starts the program as the tovrex binary does (the same objects, the same
// load step: single-instance test, settings file, layout, captions) in a
// program folder of its own, so the loading of the libraries counts too. Two
// kinds of start: the first one (no TOVREX.INI yet: the defaults are written)
// and a later one (TOVREX.INI is read). Side by side, in the same run, a Qt
// Widgets hello-world (a QApplication and a label) started the same way.
//
//   startup_bench [--runs N] [--platform offscreen|xcb]
//   xvfb-run -a startup_bench --platform xcb
//
// N runs of each kind, default 20, taken in turn. Goal: mapped within 1.2
// times the hello-world's median.
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWindow>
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

// Notes when the window is shown, mapped and first painted, then ends the
// run once it has been both mapped and painted.
class WindowWatch final : public QObject {
 public:
  explicit WindowWatch(QWidget& window) : window_(window) {}
  // Watches the window's platform window too, once it has one.
  void WatchPlatformWindow() {
    if (window_.windowHandle() != nullptr) window_.windowHandle()->installEventFilter(this);
  }
  double shown = 0;
  double mapped = 0;
  double painted = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_) {
      if (event->type() == QEvent::Show && shown == 0) shown = Monotonic();
      if (event->type() == QEvent::Paint && painted == 0) painted = Monotonic();
    } else if (event->type() == QEvent::Expose && mapped == 0 &&
               static_cast<QWindow*>(watched)->isExposed()) {
      mapped = Monotonic();
    }
    if (mapped > 0 && painted > 0) QCoreApplication::exit(0);
    return false;
  }

 private:
  QWidget& window_;
};

// A Qt Widgets hello-world: the least a window program does to be on the
// screen.
int RunHello(int argc, char** argv) {
  const double entered = Monotonic();
  QApplication app(argc, argv);
  QLabel label(QStringLiteral("Hello, world!"));
  WindowWatch watch(label);
  label.installEventFilter(&watch);
  label.show();
  watch.WatchPlatformWindow();
  const int status = QApplication::exec();
  std::printf("%.9f %.9f %.9f %.9f\n", entered, watch.shown, watch.mapped, watch.painted);
  return status;
}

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
  watch.WatchPlatformWindow();
  const int status = QApplication::exec();
  std::printf("%.9f %.9f %.9f %.9f\n", entered, watch.shown, watch.mapped, watch.painted);
  return status;
}

struct Times {
  double entered = 0;  // main() reached
  double shown = 0;
  double mapped = 0;
  double painted = 0;
};

enum class Start { First, Later, Hello };

std::string g_platform = "offscreen";

bool StartOnce(Start kind, Times& times) {
  const bool firstStart = kind == Start::First;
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
    ::setenv("QT_QPA_PLATFORM", g_platform.c_str(), 1);
    if (kind == Start::Hello) {
      const char* argv[] = {"/proc/self/exe", "--hello", nullptr};
      ::execv("/proc/self/exe", const_cast<char**>(argv));
    }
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
  if (std::sscanf(text.c_str(), "%lf %lf %lf %lf", &times.entered, &times.shown, &times.mapped,
                  &times.painted) != 4) {
    return false;
  }
  times.entered -= started;
  times.shown -= started;
  times.mapped -= started;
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
  if (argc == 2 && std::string(argv[1]) == "--hello") return RunHello(argc, argv);
  int runs = 20;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--runs") runs = std::atoi(argv[i + 1]);
    if (std::string(argv[i]) == "--platform") g_platform = argv[i + 1];
  }

  std::printf("platform %s, %d runs of each, taken in turn; medians from the process's start\n",
              g_platform.c_str(), runs);
  const Start kinds[] = {Start::Hello, Start::First, Start::Later};
  std::vector<double> entered[3], shown[3], mapped[3], painted[3];
  for (int i = 0; i < runs; ++i) {
    for (int k = 0; k < 3; ++k) {
      Times t;
      if (!StartOnce(kinds[k], t)) {
        std::printf("a start failed\n");
        return 1;
      }
      entered[k].push_back(t.entered * 1000);
      shown[k].push_back(t.shown * 1000);
      mapped[k].push_back(t.mapped * 1000);
      painted[k].push_back(t.painted * 1000);
    }
  }
  const char* names[] = {"hello-world", "tovrex first", "tovrex later"};
  std::printf("%-13s %11s %11s %11s %11s %13s %9s\n", "start", "main() ms", "shown ms", "mapped ms",
              "painted ms", "mapped max ms", "x hello");
  const double hello = Median(mapped[0]);
  for (int k = 0; k < 3; ++k) {
    std::printf("%-13s %11.1f %11.1f %11.1f %11.1f %13.1f %9.2f\n", names[k], Median(entered[k]),
                Median(shown[k]), Median(mapped[k]), Median(painted[k]),
                *std::max_element(mapped[k].begin(), mapped[k].end()),
                hello > 0 ? Median(mapped[k]) / hello : 0.0);
  }
  return 0;
}
