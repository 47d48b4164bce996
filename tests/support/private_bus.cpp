/*
 * Runs a dbus-daemon as a child process, reads its address from its output and starts
 * python3-dbusmock processes that offer services on it. The constructor does the start and sets
 * ready_ only at its end; StartMock(), UseAsBuses() and Inhibitors() do nothing without it.
 * UseAsBuses() has to come before the tested code first looks up its buses. What the mocks were
 * asked is read back from their log files, while inhibitors are asked for over the bus itself. The
 * destructor takes everything down again and puts the environment back.
 */
#include "support/private_bus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/qt_event_pump.h"

namespace tovrex::testing {
namespace {

// Counts the buses of this process; with the process id it keeps folders and connection names
// apart. The first bus of process 4242 uses tovrex-bus-4242-1.
std::atomic<int> busCount{0};

// Sleeps in steps of 5 ms with the Qt events run in between, so that signals and timers of the
// test go on during a wait.
void RunEventsFor(int ms) {
  QDeadlineTimer until(ms);
  while (!until.hasExpired()) {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
    QThread::msleep(5);
  }
}

}  // namespace

std::string DbusMockPython() {
  // Debian's python3-dbusmock belongs to the system's interpreter; another
  // python3 first on the PATH may not have it.
  for (const char* candidate : {"/usr/bin/python3", "python3"}) {
    // Importing the module is the real test: an interpreter that is missing, lacks dbusmock,
    // crashes or takes over 20 seconds is passed over for the next candidate.
    QProcess probe;
    probe.start(QString::fromLatin1(candidate),
                {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
    if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit &&
        probe.exitCode() == 0) {
      return candidate;
    }
  }
  return {};
}

PrivateBus::PrivateBus() {
  EnsureCoreApplication();
  const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (daemon.isEmpty()) {
    reason_ = "dbus-daemon is not installed";
    return;
  }
  folder_ = QDir::tempPath().toStdString() + "/tovrex-bus-" +
            std::to_string(QCoreApplication::applicationPid()) + "-" + std::to_string(++busCount);
  QDir().mkpath(QString::fromStdString(folder_));
  daemon_ = std::make_unique<QProcess>();
  daemon_->setProcessChannelMode(QProcess::SeparateChannels);
  // Standard error goes to a file, which leaves the pipe read below to the address alone.
  daemon_->setStandardErrorFile(QString::fromStdString(folder_ + "/dbus-daemon.err"));
  // Without --nofork the daemon could detach itself, and stopping the QProcess would no longer
  // stop the bus; --print-address=1 sends the address to descriptor 1, standard output.
  daemon_->start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                          QStringLiteral("--print-address=1")});
  if (!daemon_->waitForStarted(10000)) {
    reason_ = "dbus-daemon did not start";
    return;
  }
  QDeadlineTimer until(15000);
  QByteArray line;
  // The address may come in pieces, so output is gathered until its newline; each wait is at most
  // 100 ms, to look at the 15 second limit again.
  while (!until.hasExpired() && !line.contains('\n')) {
    daemon_->waitForReadyRead(100);
    line += daemon_->readAllStandardOutput();
  }
  address_ = line.trimmed().toStdString();
  if (address_.empty()) {
    reason_ = "dbus-daemon gave no address";
    return;
  }
  // A connection under its own name is separate from Qt's shared system and session connections;
  // the name is kept because the destructor closes the connection by it.
  connectionName_ = QStringLiteral("tovrex-test-bus-%1").arg(busCount.load());
  connection_ = std::make_unique<QDBusConnection>(
      QDBusConnection::connectToBus(QString::fromStdString(address_), connectionName_));
  if (!connection_->isConnected()) {
    reason_ = "cannot connect to the private bus";
    return;
  }
  ready_ = true;
}

// The order matters: mocks end while their bus still runs, then the connection closes, then the
// daemon stops, and the folder goes last because the processes write their logs there. Each
// process gets 5 seconds to end by itself before it is killed.
PrivateBus::~PrivateBus() {
  for (Mock& mock : mocks_) {
    if (mock.process->state() == QProcess::NotRunning) continue;
    mock.process->terminate();
    if (!mock.process->waitForFinished(5000)) mock.process->kill();
    mock.process->waitForFinished(5000);
  }
  if (connection_) {
    // Qt closes a named connection only when no QDBusConnection object refers to it any more, so
    // the object goes first.
    connection_.reset();
    QDBusConnection::disconnectFromBus(connectionName_);
  }
  if (daemon_ && daemon_->state() != QProcess::NotRunning) {
    daemon_->terminate();
    if (!daemon_->waitForFinished(5000)) daemon_->kill();
    daemon_->waitForFinished(5000);
  }
  // A variable that was not set before is removed and not set to an empty text, since the two are
  // different to a reader of the environment.
  if (usedAsBuses_) {
    if (hadSystem_) {
      qputenv("DBUS_SYSTEM_BUS_ADDRESS", savedSystem_);
    } else {
      qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
    if (hadSession_) {
      qputenv("DBUS_SESSION_BUS_ADDRESS", savedSession_);
    } else {
      qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
  }
  if (!folder_.empty()) QDir(QString::fromStdString(folder_)).removeRecursively();
}

void PrivateBus::UseAsBuses() {
  // A second call must not get further: it would save this bus's own address as the one to
  // restore.
  if (!ready_ || usedAsBuses_) return;
  usedAsBuses_ = true;
  hadSystem_ = qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS");
  hadSession_ = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
  savedSystem_ = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
  savedSession_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", QByteArray::fromStdString(address_));
  qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(address_));
}

bool PrivateBus::StartMock(const std::string& templ, const std::string& service) {
  if (!ready_) return false;
  // The interpreter is looked for once in a test process; an empty result is kept as well.
  static const std::string python = DbusMockPython();
  if (python.empty()) {
    reason_ = "python3-dbusmock is not installed";
    return false;
  }
  std::string name = templ;
  const std::string local = std::string(TOVREX_SOURCE_DIR) + "/tests/support/" + templ + ".py";
  // A file of that name in tests/support wins over a template that dbusmock brings along.
  if (QFile::exists(QString::fromStdString(local))) name = local;
  Mock mock;
  mock.log = folder_ + "/mock-" + std::to_string(mocks_.size()) + ".log";
  mock.process = std::make_unique<QProcess>();
  // The mock gets the address in its own environment, so it finds this bus even when UseAsBuses()
  // was not called.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QString::fromStdString(address_));
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromStdString(address_));
  mock.process->setProcessEnvironment(environment);
  mock.process->setStandardOutputFile(QString::fromStdString(folder_ + "/mock.out"),
                                      QIODevice::Append);
  mock.process->setStandardErrorFile(QString::fromStdString(folder_ + "/mock.err"),
                                     QIODevice::Append);
  mock.process->start(
      QString::fromStdString(python),
      {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
       QString::fromStdString(name), QStringLiteral("-l"), QString::fromStdString(mock.log)});
  // The mock is listed before it is known to work: the destructor then stops it in any case, and a
  // mock that failed still takes up an index for MockCalls().
  mocks_.push_back(std::move(mock));
  QDBusConnectionInterface* names = connection_->interface();
  QDeadlineTimer until(30000);
  // A running process is not enough, as the service's name appears on the bus only later. The wait
  // ends early when the process has quit, so a broken template does not cost the full 30 seconds.
  while (!until.hasExpired()) {
    const QDBusReply<bool> owned = names->isServiceRegistered(QString::fromStdString(service));
    if (owned.isValid() && owned.value()) return true;
    if (mocks_.back().process->state() == QProcess::NotRunning) break;
    RunEventsFor(20);
  }
  std::ifstream err(folder_ + "/mock.err");
  std::ostringstream text;
  text << err.rdbuf();
  reason_ = "the mock " + templ + " did not come up: " + text.str();
  return false;
}

// Reads the log afresh at each call, so later calls show up in a later result. An index with no
// mock gives an empty list.
std::vector<std::string> PrivateBus::MockCalls(std::size_t index) const {
  std::vector<std::string> calls;
  if (index >= mocks_.size()) return calls;
  std::ifstream in(mocks_[index].log);
  for (std::string line; std::getline(in, line);) {
    // "1734701234.567 Notify ...": the time goes.
    const std::size_t space = line.find(' ');
    calls.push_back(space == std::string::npos ? line : line.substr(space + 1));
  }
  return calls;
}

std::vector<std::string> PrivateBus::CallsOf(const std::string& method, std::size_t index) const {
  std::vector<std::string> calls;
  for (const std::string& call : MockCalls(index)) {
    // The space after the name keeps "Notify" from matching "NotifyAll"; the second test takes a
    // call logged without arguments.
    if (call.rfind(method + " ", 0) == 0 || call == method) calls.push_back(call);
  }
  return calls;
}

std::vector<Inhibitor> PrivateBus::Inhibitors() {
  std::vector<Inhibitor> list;
  if (!ready_) return list;
  const QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
  const QDBusMessage reply = connection_->call(call, QDBus::Block, 10000);
  // An error reply, which a time-out of 10 seconds gives too, ends in the same empty list as no
  // inhibitors.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return list;
  const QDBusArgument array = reply.arguments().front().value<QDBusArgument>();
  array.beginArray();
  while (!array.atEnd()) {
    QString what, who, why, mode;
    uint uid = 0, pid = 0;
    array.beginStructure();
    // The fields must be read in the order and types logind sends them; the user and process ids
    // are read but not kept.
    array >> what >> who >> why >> mode >> uid >> pid;
    array.endStructure();
    list.push_back({what.toStdString(), who.toStdString(), why.toStdString(), mode.toStdString()});
  }
  array.endArray();
  return list;
}

// Asks for exactly `count`, not at least. The list is looked at before the time, so even `ms` of 0
// gives one look.
bool PrivateBus::WaitForInhibitors(std::size_t count, int ms) {
  QDeadlineTimer until(ms);
  for (;;) {
    if (Inhibitors().size() == count) return true;
    if (until.hasExpired()) return false;
    RunEventsFor(20);
  }
}

}  // namespace tovrex::testing
