// tovrex --help and --version, run as the user runs them: they print and end
// without a display, without a window and without writing TOVREX.INI beside
// the program; an argument the program does not know is a usage error.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <string>

namespace tovrex {
namespace {

struct AppRun {
  int status = -1;
  std::string out;
  std::string err;
};

class AppCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    program_ = folder_.filePath(QStringLiteral("tovrex"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOVREX_GUI_PATH), program_));
  }

  // Runs the copy of the program, with a display only when `display` is set.
  AppRun Run(const QStringList& args, bool display) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (display) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), folder_.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.filePath(QStringLiteral("home/.config")));
    p.setProcessEnvironment(env);
    p.start(program_, args);
    AppRun r;
    if (!p.waitForStarted(10000) || !p.waitForFinished(30000)) {
      p.kill();
      p.waitForFinished();
      return r;
    }
    if (p.exitStatus() == QProcess::NormalExit) r.status = p.exitCode();
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
  }

  // Nothing but the program itself in its folder, and no user folders made.
  bool FolderUntouched() const {
    return QDir(folder_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) ==
           QStringList{QStringLiteral("tovrex")};
  }

 private:
  QTemporaryDir folder_;
  QString program_;
};

TEST_F(AppCommandLine, VersionPrintsWithoutADisplay) {
  const AppRun r = Run({QStringLiteral("--version")}, false);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string("tovrex ") + TOVREX_PROJECT_VERSION + "\n");
  EXPECT_TRUE(FolderUntouched());
}

TEST_F(AppCommandLine, HelpPrintsWithoutADisplay) {
  for (const QString& option : {QStringLiteral("--help"), QStringLiteral("-h")}) {
    const AppRun r = Run({option}, false);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Usage: tovrex ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("--version"), std::string::npos);
    EXPECT_NE(r.out.find("tovrex(1)"), std::string::npos);
    EXPECT_TRUE(FolderUntouched());
  }
}

TEST_F(AppCommandLine, QtOptionsMayComeFirst) {
  const AppRun r =
      Run({QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--version")},
          false);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string("tovrex ") + TOVREX_PROJECT_VERSION + "\n");
}

TEST_F(AppCommandLine, UnknownArgumentIsAUsageErrorBeforeAnySettings) {
  const AppRun r = Run({QStringLiteral("--colour")}, true);
  EXPECT_EQ(r.status, 64);
  EXPECT_NE(r.err.find("tovrex: unknown argument '--colour'"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty());
  EXPECT_TRUE(FolderUntouched());
}

}  // namespace
}  // namespace tovrex
