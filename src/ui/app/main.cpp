// tovrex: the windowed program.

#include <QApplication>
#include <QStringList>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv) {
  using namespace tovrex;
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tovrex"));
  // The program ends through its main window only (cmdEnd or closing it).
  QApplication::setQuitOnLastWindowClosed(false);

  QtMessageSink messages;
  ScriptAnswersFromEnvironment(messages);
  SystemBeeper beeper;
  ProgramContext context(messages, beeper);
  context.endProgram = [](int exitCode) { QCoreApplication::exit(exitCode); };

  InstanceLock lock(DefaultInstanceLockPath());
  SerialCameraPort port(context);
  QtTransferOpener transfer(port.Link());
  FolderWindows folders(context);
  CommDemo window(context, port, transfer, folders);

  switch (RunStartUp(window, context, lock, LocateSettings(ProgramFolder()))) {
    case StartUpOutcome::Shown:
      break;
    case StartUpOutcome::SecondCopy:
      return kSecondCopyExit;
    case StartUpOutcome::EndRequested:
      return EXIT_FAILURE;
  }
  return QApplication::exec();
}
