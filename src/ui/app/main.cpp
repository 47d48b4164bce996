// tovrex: the windowed program. `tovrex --help` and `tovrex --version` print
// and end before any window, display or settings file is touched; without a
// display the program says so and ends before Qt would abort.

#include <QApplication>
#include <QSocketNotifier>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/texts.h"
#include "platform/desktop/desktop_bus.h"
#include "platform/instance_lock.h"
#include "platform/stop_signals.h"
#include "platform/user_folders.h"
#include "settings/settings_location.h"
#include "ui/common/accessibility.h"
#include "ui/common/beep.h"
#include "ui/common/message_box_sink.h"
#include "ui/main/camera_port.h"
#include "ui/main/comm_demo.h"
#include "ui/main/folder_windows.h"
#include "ui/main/program_context.h"
#include "ui/main/start_up.h"
#include "ui/transfer/qt_transfer_opener.h"

namespace {

// TOVREX_TEST_ANSWERS="ok,retry": scripted runs answer the message boxes
// themselves and write them to standard error.
void ScriptAnswersFromEnvironment(tovrex::QtMessageSink& messages) {
  const QString script = qEnvironmentVariable("TOVREX_TEST_ANSWERS");
  if (!qEnvironmentVariableIsSet("TOVREX_TEST_ANSWERS")) return;
  std::vector<std::string> answers;
  for (const QString& answer : script.split(',', Qt::SkipEmptyParts)) {
    answers.push_back(answer.trimmed().toLower().toStdString());
  }
  messages.SetAnswerer(tovrex::ScriptedAnswerer(std::move(answers)));
}

#ifndef TOVREX_VERSION
#error "TOVREX_VERSION, TOVREX_INSTALL_BINDIR and TOVREX_APP_ID must be defined by the build"
#endif

const char* const kHelp =
    "Usage: tovrex [--folder DIR] [Qt options]\n"
    "       tovrex --help | --version\n"
    "Copies the pictures of a Sony DSC-F1 camera over its serial cable (the window).\n"
    "\n"
    "Options:\n"
    "      --folder DIR  keep TOVREX.INI in DIR and copy into DIR until another\n"
    "                    output folder is chosen (DIR is made when missing)\n"
    "  -h, --help        show this help\n"
    "      --version     show the version\n"
    "The options of the Qt toolkit (for example -platform offscreen) are accepted.\n"
    "The window needs a display (DISPLAY or WAYLAND_DISPLAY); without one it ends\n"
    "with status 64: tovrex-cli does the same work on a terminal.\n"
    "\n"
    "COM 1 to COM 5 of the window are the devices in TOVREX_COM1 to TOVREX_COM5 when\n"
    "set, otherwise the serial ports the system reports. See tovrex(1) for where the\n"
    "program keeps TOVREX.INI and the pictures, and for tovrex-cli(1).\n";

// --help or --version anywhere before "--": prints and gives the exit status.
std::optional<int> HelpOrVersion(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--") == 0) break;
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      std::fputs(kHelp, stdout);
      return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    if (std::strcmp(a, "--version") == 0) {
      std::printf("tovrex %s\n", TOVREX_VERSION);
      return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
    }
  }
  return std::nullopt;
}

void UsageError(const std::string& what) {
  std::fprintf(stderr, "tovrex: %s\nTry 'tovrex --help' for more information.\n", what.c_str());
}

// "--folder DIR" or "--folder=DIR" before "--", taken out of argv so that Qt
// never sees it. The folder is made absolute and created when missing; empty
// when the option is not given, nothing on a usage error (already told).
std::optional<std::string> TakeFolderOption(int& argc, char** argv) {
  std::string folder;
  int kept = 1;
  bool ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") ended = true;
    if (!ended && (a == "--folder" || a.rfind("--folder=", 0) == 0)) {
      if (a == "--folder") {
        if (i + 1 >= argc) {
          UsageError("--folder needs a folder");
          return std::nullopt;
        }
        folder = argv[++i];
      } else {
        folder = a.substr(std::strlen("--folder="));
      }
      if (folder.empty()) {
        UsageError("--folder needs a folder");
        return std::nullopt;
      }
      continue;
    }
    argv[kept++] = argv[i];
  }
  argv[kept] = nullptr;
  argc = kept;
  if (folder.empty()) return folder;
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(folder, error);
  if (!error) std::filesystem::create_directories(path, error);
  if (error || !std::filesystem::is_directory(path, error)) {
    UsageError("--folder '" + folder + "' is no folder and cannot be made" +
               (error ? ": " + error.message() : std::string()));
    return std::nullopt;
  }
  return path.lexically_normal().string();
}

// Qt ends the program with an abort when it finds no window system; it is
// told first where none is named: no display in the environment, no platform
// and no display among Qt's options.
bool DisplayNamed(int argc, char** argv) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") break;
    for (const char* option : {"-platform", "--platform", "-display", "--display"}) {
      if (a == option) return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tovrex;
  if (const std::optional<int> status = HelpOrVersion(argc, argv)) return *status;
  const std::optional<std::string> folder = TakeFolderOption(argc, argv);
  if (!folder) return kExitUsage;
  if (!DisplayNamed(argc, argv)) {
    // The settings are not read yet: the text is English.
    std::fputs(Text(TextId::NoDisplay, Language::English).c_str(), stderr);
    return kExitUsage;
  }
  QApplication app(argc, argv);
  // Qt has taken its own options out of argv; anything left is not ours either.
  if (argc > 1) {
    std::fprintf(stderr,
                 "tovrex: unknown argument '%s'\nTry 'tovrex --help' for more information.\n",
                 argv[1]);
    return kExitUsage;
  }
  QApplication::setApplicationName(QStringLiteral("tovrex"));
  QApplication::setApplicationVersion(QStringLiteral(TOVREX_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral(TOVREX_APP_ID));
  // The program ends through its main window only (cmdEnd or closing it).
  QApplication::setQuitOnLastWindowClosed(false);

  QtMessageSink messages;
  ScriptAnswersFromEnvironment(messages);
  SystemBeeper beeper;
  ProgramContext context(messages, beeper);
  context.endProgram = [](int exitCode) { QCoreApplication::exit(exitCode); };
  // A copy keeps the system awake, shows its progress on the task bar and
  // says when it has ended.
  context.desktop = ConnectDesktopBus("TOVREX", TOVREX_APP_ID);
  InstallAccessibility();

  InstanceLock lock(DefaultInstanceLockPath());
  SerialCameraPort port(context);
  QtTransferOpener transfer(port.Link());
  FolderWindows folders(context);
  CommDemo window(context, port, transfer, folders);

  SystemUserFolders userFolders;
  // --folder: the folder stands for the program's own, as for a copy of the
  // program started from it.
  const SettingsLocation location = LocateSettings(
      userFolders, folder->empty() ? userFolders.ProgramFolder() : *folder, TOVREX_INSTALL_BINDIR);
  switch (RunStartUp(window, context, lock, location)) {
    case StartUpOutcome::Shown:
      break;
    case StartUpOutcome::SecondCopy:
      return kSecondCopyExit;
    case StartUpOutcome::EndRequested:
      return EXIT_FAILURE;
  }

  // A kill or the end of the user's session ends the program as the user
  // ending it would: the settings are written first. A copy under way is
  // not waited for; what it has not finished leaves no file behind.
  StopSignals stopSignals;
  QSocketNotifier stopNotifier(stopSignals.Handle(), QSocketNotifier::Read);
  stopNotifier.setEnabled(stopSignals.Handle() >= 0);
  QObject::connect(&stopNotifier, &QSocketNotifier::activated, [&]() {
    if (stopSignals.Take() == 0) return;
    const FrmJusin* copying = transfer.Current();
    const bool busy =
        copying != nullptr && !copying->Unloaded() && copying->Adapter().TransferBusy();
    window.ProgramEnd();
    if (busy) {
      std::fflush(nullptr);
      std::_Exit(EXIT_SUCCESS);
    }
  });
  return QApplication::exec();
}
