// tovrex: the windowed program. `tovrex --help` and `tovrex --version` print
// and end before any window, display or settings file is touched.

#include <QApplication>
#include <QSocketNotifier>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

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
#error "TOVREX_VERSION and TOVREX_INSTALL_BINDIR must be defined by the build"
#endif

constexpr int kExitUsage = 64;

const char* const kHelp =
    "Usage: tovrex [--help | --version] [Qt options]\n"
    "Copies the pictures of a Sony DSC-F1 camera over its serial cable (the window).\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help\n"
    "      --version  show the version\n"
    "The options of the Qt toolkit (for example -platform offscreen) are accepted.\n"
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

}  // namespace

int main(int argc, char** argv) {
  using namespace tovrex;
  if (const std::optional<int> status = HelpOrVersion(argc, argv)) return *status;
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
  QGuiApplication::setDesktopFileName(QStringLiteral("org.tovrex.Tovrex"));
  // The program ends through its main window only (cmdEnd or closing it).
  QApplication::setQuitOnLastWindowClosed(false);

  QtMessageSink messages;
  ScriptAnswersFromEnvironment(messages);
  SystemBeeper beeper;
  ProgramContext context(messages, beeper);
  context.endProgram = [](int exitCode) { QCoreApplication::exit(exitCode); };
  // A copy keeps the system awake, shows its progress on the task bar and
  // says when it has ended.
  context.desktop = ConnectDesktopBus("TOVREX", "org.tovrex.Tovrex");
  InstallAccessibility();

  InstanceLock lock(DefaultInstanceLockPath());
  SerialCameraPort port(context);
  QtTransferOpener transfer(port.Link());
  FolderWindows folders(context);
  CommDemo window(context, port, transfer, folders);

  SystemUserFolders userFolders;
  const SettingsLocation location =
      LocateSettings(userFolders, userFolders.ProgramFolder(), TOVREX_INSTALL_BINDIR);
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
