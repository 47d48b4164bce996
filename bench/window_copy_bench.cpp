// What a full copy costs in the windowed program: the real main window
// (CommDemo) and transfer window (frmJusin), on the offscreen platform, copy
// the pictures of the camera emulator at a paced line rate after a click on
// cmdReadDSC. Each rate runs in a fresh process that starts the program as
// the tovrex binary does (the same objects, the settings file of a program
// folder of its own, COM 1 standing for the emulator's line).
//
//   window_copy_bench [--rates 38400,9600] [--size BYTES] [--pictures N] [--runs N]
//                     [--line KIND[,KIND...]|all] [--html]
//   TOVREX_BENCH_FOLDER=/dev/shm window_copy_bench ...
//
// --html ticks the HTML option, so that the pages and the index are written
// and counted.
//
// The program folder and the output folder are made in TOVREX_BENCH_FOLDER
// (the system's temporary folder by default); on /dev/shm the flushes of the
// picture file cost nothing, so that a busy disk does not show in the figures.
//
// The copy is timed from the moment the transfer window's timer timJusin
// fires (the listing and the copy run from it, one second after the window
// has loaded) to the "Finished!" message that ends a full copy, shown once the
// session has ended (CloseFile, Disconnect) and the port is closed; the
// message is answered at once and the run ends when the main window is shown
// again. Over that span it takes the process's CPU time and
// compares the wall time with the line time of every frame the emulator
// logged (both directions, 10 bits a byte). The emulator also notes, for
// every reply, the time from handing over its last byte to reading the next
// request: the program's part of each exchange, measured on the line's side,
// which is put beside the minimal host's on the same frames. One exchange is
// left out of both sums and shown apart ("box ms"): a full copy shows
// "Finished!" after the last picture and waits for the user to answer it
// before it sends CloseFile, so the gap before CloseFile is the user's time
// (here the box's building and an answer at once), not the host's on the
// line. Default: a byte-at-a-time line (uart) and one picture of 51,200
// bytes. Goals: CPU at most 1% of the wall time; the program adds no more
// than the minimal host, and at most 0.3% of the line time.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "line_options.h"
#include "line_side.h"
#include "platform/instance_lock.h"
#include "settings/settings_file.h"
#include "settings/settings_location.h"
#include "support/emulator_process.h"
#include "ui/common/beep.h"
#include "ui/common/message_box_sink.h"
#include "ui/main/camera_port.h"
#include "ui/main/comm_demo.h"
#include "ui/main/folder_windows.h"
#include "ui/main/program_context.h"
#include "ui/main/start_up.h"
#include "ui/transfer/qt_transfer_opener.h"

namespace {

double Now(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Span {
  double wall = 0;
  double cpu = 0;
};

Span Mark() { return Span{Now(CLOCK_MONOTONIC), Now(CLOCK_PROCESS_CPUTIME_ID)}; }

// Watches the run: the firing of timJusin starts it, the "Finished!" message
// ends it, and the main window shown again ends the program.
class RunWatch final : public QObject {
 public:
  RunWatch(QWidget& mainWindow, tovrex::QtTransferOpener& transfer)
      : main_(mainWindow), transfer_(transfer) {}

  void Click() {
    auto* button = main_.findChild<QAbstractButton*>(QStringLiteral("cmdReadDSC"));
    if (button == nullptr) {
      std::fprintf(stderr, "window_copy_bench: no cmdReadDSC\n");
      QCoreApplication::exit(2);
      return;
    }
    clicked_ = true;
    button->click();
    tovrex::FrmJusin* window = transfer_.Current();
    auto* timer =
        window != nullptr ? window->findChild<QTimer*>(QStringLiteral("timJusin")) : nullptr;
    if (timer == nullptr) {
      std::fprintf(stderr, "window_copy_bench: the transfer window did not open\n");
      QCoreApplication::exit(2);
      return;
    }
    timer->installEventFilter(this);
  }

  void Finished() {
    if (started.wall > 0 && ended.wall == 0) ended = Mark();
  }

  Span started;
  Span ended;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Timer && started.wall == 0 && watched != &main_) {
      started = Mark();
    }
    if (watched == &main_ && event->type() == QEvent::Show && clicked_ && started.wall > 0 &&
        !shownAgain_) {
      shownAgain_ = true;
      QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    }
    return false;
  }

 private:
  QWidget& main_;
  tovrex::QtTransferOpener& transfer_;
  bool clicked_ = false;
  bool shownAgain_ = false;
};

// The program's start, as src/ui/app/main.cpp makes it, in `folder`, and the
// click; prints the span of the run.
int RunProgram(int argc, char** argv, const std::string& folder) {
  using namespace tovrex;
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
  RunWatch watch(window, transfer);
  window.installEventFilter(&watch);
  // A full copy ends with "Finished!"; any other box is a failure: say which,
  // and go on.
  messages.SetAnswerer([&watch](QMessageBox& box) -> QMessageBox::StandardButton {
    if (box.text() == QStringLiteral("Finished!")) {
      watch.Finished();
    } else {
      std::printf("message \"%s\"\n", box.text().toStdString().c_str());
    }
    return box.defaultButton() != nullptr ? box.standardButton(box.defaultButton())
                                          : QMessageBox::Ok;
  });

  if (RunStartUp(window, context, lock, LocateSettings(folder)) != StartUpOutcome::Shown) return 2;
  QTimer::singleShot(300, [&watch] { watch.Click(); });
  const int status = QApplication::exec();
  if (status != 0 || watch.ended.wall == 0) return status == 0 ? 3 : status;
  std::printf("run %.9f %.9f\n", watch.ended.wall - watch.started.wall,
              watch.ended.cpu - watch.started.cpu);
  return 0;
}

struct Figures {
  bool ok = false;
  double wall = 0;        // timJusin to the main window shown again
  double cpu = 0;         // of the program over the same span
  double processCpu = 0;  // of the whole process, start-up included
  long lineBytes = 0;
  long copied = 0;
  tovrex::bench::Gaps gaps;               // the program's, as the line's side saw them
  tovrex::bench::MinimalHostRun minimal;  // the same frames played by the minimal host
  double box = 0;                         // the gap that held "Finished!", the program's
  double minimalBox = 0;                  // and the minimal host's at the same exchange
};

// The gap before CloseFile, the last but one: the finish message waits for
// the user there. It is taken out of `gaps` and returned.
double TakeOutFinishBox(tovrex::bench::Gaps& gaps) {
  if (gaps.inOrder.size() < 2) return 0;
  const std::size_t box = gaps.inOrder.size() - 2;
  const double seconds = gaps.inOrder[box];
  gaps = gaps.Without(box);
  return seconds;
}

Figures CopyAtRate(int rate, long size, int pictures, const std::vector<std::string>& line,
                   bool html) {
  Figures f;
  std::vector<std::string> camera{"--pictures",     std::to_string(pictures),
                                  "--picture-size", std::to_string(size),
                                  "--speed",        std::to_string(rate)};
  camera.insert(camera.end(), line.begin(), line.end());
  tovrex::bench::GapLog gapLog;
  std::vector<std::string> withGaps = camera;
  const std::vector<std::string> g = gapLog.EmulatorArguments();
  withGaps.insert(withGaps.end(), g.begin(), g.end());
  tovrex::EmulatorProcess emulator(withGaps);

  const char* base = std::getenv("TOVREX_BENCH_FOLDER");
  std::string pattern =
      (base != nullptr && *base != '\0' ? std::string(base)
                                        : std::filesystem::temp_directory_path().string()) +
      "/tovrex-window-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return f;
  const std::string folder = pattern + "/";
  const std::string out = folder + "out";
  std::filesystem::create_directories(out);
  tovrex::Settings settings;
  settings.PortNumber = 1;
  settings.SpeedIndex = rate == 9600 ? 0 : rate == 19200 ? 1 : 2;
  settings.UiLanguage = 1;
  settings.HtmlOption = html ? 1 : 0;
  settings.JpegOutput = tovrex::PictureFormat::Jpeg;
  settings.OutputFolder = out;
  std::ofstream(folder + tovrex::kSettingsFileName, std::ios::binary)
      << tovrex::FormatSettingsFile(settings);

  int output[2];
  if (::pipe(output) != 0) return f;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(output[1], STDOUT_FILENO);
    ::close(output[0]);
    // Qt's own notes (the offscreen platform has no window manager) are not
    // the bench's.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDERR_FILENO);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("TOVREX_COM1", emulator.Device().c_str(), 1);
    const char* argv[] = {"/proc/self/exe", "--program", folder.c_str(), nullptr};
    ::execv("/proc/self/exe", const_cast<char**>(argv));
    ::_exit(127);
  }
  ::close(output[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(output[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(output[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  f.processCpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("run ", 0) == 0) {
      f.ok = std::sscanf(line.c_str(), "run %lf %lf", &f.wall, &f.cpu) == 2;
    } else if (!line.empty()) {
      std::printf("        %s\n", line.c_str());
    }
  }
  f.ok = f.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  f.lineBytes = tovrex::bench::LineBytes(emulator.LogText());
  f.gaps = gapLog.Read();
  if (f.ok) f.minimal = tovrex::bench::RunMinimalHost(emulator.LogText(), camera, rate);
  f.box = TakeOutFinishBox(f.gaps);
  if (f.minimal.ok) f.minimalBox = TakeOutFinishBox(f.minimal.gaps);
  for (const auto& e : std::filesystem::directory_iterator(out)) {
    if (e.path().extension() == ".jpg") {
      f.copied += static_cast<long>(std::filesystem::file_size(e.path()));
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--program") return RunProgram(argc, argv, argv[2]);
  tovrex::bench::LineOptions defaults;
  defaults.rates = {38400, 9600};
  const tovrex::bench::LineOptions o = tovrex::bench::ParseLineOptions(argc, argv, defaults);
  std::printf("%d picture(s) of %ld bytes%s, offscreen\n", o.pictures, o.size,
              o.html ? ", with the HTML index" : "");
  std::printf("%-8s %7s %10s %9s %9s %7s %8s %9s %8s %8s %11s %11s %7s %12s %6s\n", "line", "bit/s",
              "line bytes", "line s", "wall s", "over %", "added %", "minimal %", "med. ms",
              "min. med", "longest ms", "box ms", "cpu %", "process cpu", "copied");
  tovrex::bench::PairSummary summary;
  for (int run = 0; run < o.runs; ++run) {
    for (const tovrex::bench::LineKind& kind : o.kinds) {
      for (const int rate : o.rates) {
        const Figures f = CopyAtRate(rate, o.size, o.pictures, kind.args, o.html);
        if (!f.ok) {
          std::printf("%-8s %7d failed\n", kind.name.c_str(), rate);
          continue;
        }
        const double lineSeconds = static_cast<double>(f.lineBytes) * 10 / rate;
        std::printf(
            "%-8s %7d %10ld %9.2f %9.2f %7.2f %8.3f %9.3f %8.3f %8.3f %11.2f %5.2f/%5.2f %7.2f "
            "%12.3f %6ld\n",
            kind.name.c_str(), rate, f.lineBytes, lineSeconds, f.wall,
            (f.wall / lineSeconds - 1) * 100, f.gaps.seconds / lineSeconds * 100,
            f.minimal.ok ? f.minimal.gaps.seconds / lineSeconds * 100 : 0.0, f.gaps.median * 1000,
            f.minimal.ok ? f.minimal.gaps.median * 1000 : 0.0, f.gaps.longest * 1000, f.box * 1000,
            f.minimalBox * 1000, f.cpu / f.wall * 100, f.processCpu, f.copied);
        std::fflush(stdout);
        if (f.minimal.ok) {
          summary.Add({kind.name, rate, f.gaps.seconds / lineSeconds * 100,
                       f.minimal.gaps.seconds / lineSeconds * 100, f.gaps.median * 1000,
                       f.minimal.gaps.median * 1000, f.cpu / f.wall * 100});
        }
      }
    }
  }
  summary.Print("the window");
  return 0;
}
