#include "support/cli_process.h"

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QStringList>
#include <csignal>

#include "platform/qt_event_pump.h"

namespace tovrex::testing {

CliProcess::CliProcess(const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment)
    : process_(std::make_unique<QProcess>()) {
  EnsureCoreApplication();
  QStringList list;
  for (const std::string& a : arguments) list << QString::fromStdString(a);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : environment) {
    env.insert(QString::fromStdString(name), QString::fromStdString(value));
  }
  process_->setProcessEnvironment(env);
  process_->start(QString::fromUtf8(TOVREX_CLI_PATH), list);
  process_->waitForStarted(10000);
}

CliProcess::~CliProcess() {
  if (process_->state() != QProcess::NotRunning) {
    process_->kill();
    process_->waitForFinished(5000);
  }
}

void CliProcess::Interrupt() { Signal(SIGINT); }

void CliProcess::Signal(int signalNumber) {
  const qint64 pid = process_->processId();
  if (pid > 0) ::kill(static_cast<pid_t>(pid), signalNumber);
}

CliResult CliProcess::Wait(int timeoutMs) {
  CliResult r;
  r.finished = process_->waitForFinished(timeoutMs);
  if (!r.finished) {
    process_->kill();
    process_->waitForFinished(5000);
  }
  if (r.finished && process_->exitStatus() == QProcess::NormalExit) {
    r.exitStatus = process_->exitCode();
  }
  r.crashed = r.finished && process_->exitStatus() == QProcess::CrashExit;
  r.out = process_->readAllStandardOutput().toStdString();
  r.err = process_->readAllStandardError().toStdString();
  return r;
}

CliResult RunCli(const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment, int timeoutMs) {
  CliProcess process(arguments, environment);
  return process.Wait(timeoutMs);
}

}  // namespace tovrex::testing
