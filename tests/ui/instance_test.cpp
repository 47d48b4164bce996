// The single-instance guard with the real program: a second copy is refused
// with E00 while the first runs, and a copy that was killed does not keep the
// next one from starting.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "platform/instance_lock.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

class ProgramCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile::setPermissions(runtimeDir.QtPath(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A copy of the program in a folder of its own keeps its TOVREX.INI there.
    program = programDir.QtPath("tovrex");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOVREX_GUI_PATH), program));
    lockPath = runtimeDir.QtPath(QStringLiteral("tovrex-%1.lock").arg(::getuid()));
  }

  std::unique_ptr<QProcess> Start() {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtimeDir.QtPath());
    env.insert("TOVREX_TEST_ANSWERS", "ok");
    process->setProcessEnvironment(env);
    process->start(program, {});
    EXPECT_TRUE(process->waitForStarted(10000));
    return process;
  }

  // The running copy `process` holds the lock file: the system's advisory
  // lock on it cannot be taken.
  bool HeldBy(const QProcess& process) {
    if (process.state() != QProcess::Running) return false;
    const int fd = ::open(lockPath.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return !free;
  }

  // The running copy `process` catches `signal` (the system's list of the
  // signals a process catches, SigCgt in /proc/<pid>/status).
  static bool Catches(const QProcess& process, int signal) {
    if (process.state() != QProcess::Running) return false;
    QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (!line.startsWith("SigCgt:")) continue;
      bool ok = false;
      const qulonglong caught = line.mid(7).trimmed().toULongLong(&ok, 16);
      return ok && (caught >> (signal - 1) & 1U) != 0;
    }
    return false;
  }

  testing::TempFolder programDir{"program"};
  testing::TempFolder runtimeDir{"runtime"};
  QString program;
  QString lockPath;
};

TEST_F(ProgramCopies, SecondCopyIsRefusedWhileTheFirstRuns) {
  std::unique_ptr<QProcess> first = Start();
  ASSERT_TRUE(QTest::qWaitFor([&]() { return HeldBy(*first); }, 10000));

  std::unique_ptr<QProcess> second = Start();
  ASSERT_TRUE(second->waitForFinished(10000));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_NE(second->exitCode(), 0);
  const QString shown = QString::fromUtf8(second->readAllStandardError());
  EXPECT_TRUE(
      shown.contains("KORVEL|**E00** \nTOVREX.EXE already started.\n"
                     "すでに起動しています。複数の起動はできません。"))
      << shown.toStdString();

  // The first copy is not affected.
  EXPECT_EQ(first->state(), QProcess::Running);
  EXPECT_TRUE(HeldBy(*first));
  // The first copy wrote the settings file at its start; the second did not touch it.
  // It may still be on its way there when the second copy has already ended.
  EXPECT_TRUE(
      QTest::qWaitFor([&]() { return QFile::exists(programDir.QtPath("TOVREX.INI")); }, 10000));

  // Killed, it leaves its lock file behind; the next copy starts all the same.
  first->kill();
  ASSERT_TRUE(first->waitForFinished(10000));
  EXPECT_TRUE(QFile::exists(lockPath));
  std::unique_ptr<QProcess> third = Start();
  EXPECT_TRUE(QTest::qWaitFor([&]() { return HeldBy(*third); }, 10000));
  EXPECT_EQ(third->state(), QProcess::Running);
  third->kill();
  third->waitForFinished(10000);
}

// A kill (SIGTERM) or the end of the user's session (SIGHUP) ends the program
// as the user ending it does: the settings are written back.
TEST_F(ProgramCopies, StopSignalsWriteTheSettingsAsAtANormalEnd) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    // Readable, but not in the form the program writes: a comma on line 7.
    const QString file = programDir.QtPath("TOVREX.INI");
    QFile::remove(file);
    {
      QFile settings(file);
      ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
      settings.write(" 2 \r\n 1 \r\n 0 \r\n 1 \r\n 1 \r\n" +
                     QFile::encodeName(programDir.QtPath()) + "\r\n 780,6675\r\n");
    }
    std::unique_ptr<QProcess> program = Start();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return HeldBy(*program); }, 10000));
    // Its window is up and the signal is its to catch; what it catches waits
    // for its event loop.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return Catches(*program, signal); }, 10000)) << signal;
    ::kill(static_cast<pid_t>(program->processId()), signal);
    ASSERT_TRUE(program->waitForFinished(10000));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << signal;
    EXPECT_EQ(program->exitCode(), 0) << signal;
    QFile settings(file);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = settings.readAll().split('\n');
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[0], " 2 \r") << signal;
    // Line 7 in the program's own form: the second number in column 15.
    EXPECT_EQ(lines[6].left(3), " 78") << signal;
    EXPECT_FALSE(lines[6].contains(',')) << signal;
  }
}

TEST(InstanceLock, HeldLockIsRefusedReleasedLockIsFree) {
  const testing::TempFolder dir("instance");
  const std::string path = dir.QtPath("tovrex.lock").toStdString();
  InstanceLock first(path);
  InstanceLock second(path);
  ASSERT_EQ(first.TryAcquire(), InstanceLockStatus::Acquired);
  EXPECT_EQ(second.TryAcquire(), InstanceLockStatus::HeldByOther);
  first.Release();
  EXPECT_EQ(second.TryAcquire(), InstanceLockStatus::Acquired);
}

TEST(InstanceLock, OldLeftoverNamingAnotherHostDoesNotBlock) {
  // A lock file from a host of another name (a renamed machine), that nobody holds.
  const testing::TempFolder dir("instance");
  const QString path = dir.QtPath("tovrex.lock");
  QFile leftover(path);
  ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
  leftover.write(QByteArray::number(::getpid()) + "\ntovrex\nsome-other-host\n");
  leftover.close();
  const QDateTime old = QDateTime::currentDateTime().addSecs(-60);
  ASSERT_TRUE(leftover.open(QIODevice::ReadWrite));
  ASSERT_TRUE(leftover.setFileTime(old, QFileDevice::FileModificationTime));
  leftover.close();
  InstanceLock lock(path.toStdString());
  EXPECT_EQ(lock.TryAcquire(), InstanceLockStatus::Acquired);
}

TEST(InstanceLock, FolderThatCannotHoldTheLockIsAFailureWithItsNumber) {
  InstanceLock lock("/proc/tovrex-cannot-be-here/tovrex.lock");
  int failure = 0;
  EXPECT_EQ(lock.TryAcquire(&failure), InstanceLockStatus::Failed);
  EXPECT_NE(failure, 0);
}

}  // namespace
}  // namespace tovrex
