// tovrex --help and --version, run as the user runs them: they print and end
// without a display, without a window and without writing TOVREX.INI beside
// the program; an argument the program does not know is a usage error, and so
// is a start without a display. --folder puts TOVREX.INI and the pictures into
// a folder of the user's choice. Without a font for Japanese the window says so
// and keeps its texts English.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <memory>
#include <string>

#include "support/temp_folder.h"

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
    program_ = folder_.QtPath(QStringLiteral("tovrex"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOVREX_GUI_PATH), program_));
  }

  QProcessEnvironment Environment(bool display) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (display) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), folder_.QtPath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.QtPath(QStringLiteral("home/.config")));
    return env;
  }

  // Runs the copy of the program, with a display only when `display` is set.
  AppRun Run(const QStringList& args, bool display) {
    QProcess p;
    p.setProcessEnvironment(Environment(display));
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
    return QDir(folder_.QtPath())
               .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) ==
           QStringList{QStringLiteral("tovrex")};
  }

  // Starts the window offscreen, its message boxes answered "ok" and shown on
  // standard error.
  std::unique_ptr<QProcess> StartWindow(const QStringList& args,
                                        const QProcessEnvironment& extra = {}) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = Environment(true);
    env.insert(QStringLiteral("TOVREX_TEST_ANSWERS"), QStringLiteral("ok,ok,ok"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.QtPath());
    for (const QString& name : extra.keys()) env.insert(name, extra.value(name));
    p->setProcessEnvironment(env);
    p->start(program_, args);
    EXPECT_TRUE(p->waitForStarted(10000));
    return p;
  }

  QString FolderPath(const QString& name) const { return folder_.QtPath(name); }

 private:
  testing::TempFolder folder_{"app"};
  testing::TempFolder runtime_{"runtime"};
  QString program_;
};

// The lines of a settings file, without their CR LF.
QStringList SettingsLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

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

// Qt would abort (status 134) with its plugin message; the program tells what
// to do instead before Qt is started.
TEST_F(AppCommandLine, NoDisplayIsAUsageErrorThatPointsAtTheCommandLineProgram) {
  const AppRun r = Run({}, false);
  EXPECT_EQ(r.status, 64) << r.err;
  EXPECT_NE(r.err.find("tovrex: no display to open the window on"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("tovrex-cli"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Reinstalling"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty());
  EXPECT_TRUE(FolderUntouched());
  // A platform named among Qt's options is a display: the program goes on
  // (here to its usage error for the argument after it).
  const AppRun platform =
      Run({QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--colour")},
          false);
  EXPECT_EQ(platform.status, 64);
  EXPECT_NE(platform.err.find("unknown argument '--colour'"), std::string::npos) << platform.err;
}

TEST_F(AppCommandLine, FolderWithoutAUsableFolderIsAUsageError) {
  QFile file(FolderPath(QStringLiteral("a-file")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  for (const QStringList& args :
       {QStringList{QStringLiteral("--folder")}, QStringList{QStringLiteral("--folder=")},
        QStringList{QStringLiteral("--folder"), file.fileName()},
        QStringList{QStringLiteral("--folder"), file.fileName() + QStringLiteral("/below")}}) {
    const AppRun r = Run(args, true);
    EXPECT_EQ(r.status, 64) << args.join(' ').toStdString();
    EXPECT_NE(r.err.find("tovrex: --folder"), std::string::npos) << r.err;
  }
}

// --folder DIR: TOVREX.INI is in DIR (made when missing) and the pictures go
// there, as for a copy of the program started from DIR; nothing is written
// beside the program or into the user's configuration folder.
TEST_F(AppCommandLine, FolderHoldsTheSettingsAndThePictures) {
  for (const bool joined : {false, true}) {
    const QString folder =
        FolderPath(joined ? QStringLiteral("photos/joined") : QStringLiteral("photos/apart"));
    const QStringList args = joined ? QStringList{QStringLiteral("--folder=") + folder}
                                    : QStringList{QStringLiteral("--folder"), folder};
    std::unique_ptr<QProcess> window = StartWindow(args);
    // A program that finds no settings file writes one at its start.
    const QString settings = folder + QStringLiteral("/TOVREX.INI");
    EXPECT_TRUE(QTest::qWaitFor([&]() { return SettingsLines(settings).size() == 7; }, 20000));
    window->kill();
    window->waitForFinished(10000);
    const std::string err = window->readAllStandardError().toStdString();
    const QStringList lines = SettingsLines(settings);
    ASSERT_EQ(lines.size(), 7) << err;
    EXPECT_EQ(lines[5], folder + QStringLiteral("/")) << err;
    EXPECT_FALSE(QFile::exists(FolderPath(QStringLiteral("TOVREX.INI"))));
    EXPECT_FALSE(QFile::exists(FolderPath(QStringLiteral("home/.config/tovrex/TOVREX.INI"))));
  }
}

// A font configuration with the given font folders only.
QString FontConfiguration(const QString& folder, const QStringList& fontFolders) {
  QDir().mkpath(folder + QStringLiteral("/cache"));
  const QString path = folder + QStringLiteral("/fonts.conf");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  QString text = QStringLiteral(
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
      "<fontconfig>\n");
  for (const QString& fonts : fontFolders) text += QStringLiteral("  <dir>%1</dir>\n").arg(fonts);
  text += QStringLiteral("  <cachedir>%1/cache</cachedir>\n</fontconfig>\n").arg(folder);
  file.write(text.toUtf8());
  return path;
}

// Japanese chosen in TOVREX.INI on a system whose fonts have no Japanese
// characters (a font configuration without any CJK font, as on a fresh
// system): the program finds that out itself and says so, once, in English.
TEST_F(AppCommandLine, JapaneseWithoutAFontForItIsToldInEnglish) {
  const QString folder = FolderPath(QStringLiteral("photos"));
  ASSERT_TRUE(QDir().mkpath(folder));
  {
    QFile file(folder + QStringLiteral("/TOVREX.INI"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(" 1 \r\n 2 \r\n 0 \r\n 1 \r\n 1 \r\n" + QFile::encodeName(folder) +
               "/\r\n 780  6675 \r\n");
  }
  QStringList fontFolders;
  if (QDir(QStringLiteral("/usr/share/fonts/truetype/dejavu")).exists()) {
    fontFolders << QStringLiteral("/usr/share/fonts/truetype/dejavu");
  }
  QProcessEnvironment fonts;
  fonts.insert(QStringLiteral("FONTCONFIG_FILE"),
               FontConfiguration(FolderPath(QStringLiteral("fontconfig")), fontFolders));
  std::unique_ptr<QProcess> window = StartWindow({QStringLiteral("--folder"), folder}, fonts);

  const QString note = QStringLiteral(
      "TOVREX|No installed font has the Japanese characters, so the texts stay in English.\n"
      "Install one (for example the package fonts-noto-cjk or fonts-ipafont-gothic), then start "
      "TOVREX again.");
  QString shown;
  const bool told = QTest::qWaitFor(
      [&]() {
        shown += QString::fromUtf8(window->readAllStandardError());
        return shown.contains(note) || window->state() == QProcess::NotRunning;
      },
      20000);
  QTest::qWait(300);  // a second note would be there by now
  shown += QString::fromUtf8(window->readAllStandardError());
  window->kill();
  window->waitForFinished(10000);
  EXPECT_TRUE(told);
  EXPECT_EQ(shown.count(note), 1) << shown.toStdString();
}

}  // namespace
}  // namespace tovrex
