/*
 * Answers questions about folders through Qt and the standard library. Callers deal in std::string
 * paths in the file system's own encoding; Path and Name convert at the border to QString, so a
 * path must pass through them in both directions.
 */
#include "platform/user_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

namespace tovrex {
namespace {

std::string Path(const QString& folder) { return QFile::encodeName(folder).toStdString(); }
QString Name(const std::string& folder) { return QFile::decodeName(folder.c_str()); }

}  // namespace

std::string SystemUserFolders::ProgramFolder() {
  // Qt knows the program's folder only once an application object exists. Before that the /proc
  // link serves, and the current folder is the last resort.
  if (QCoreApplication::instance() != nullptr) {
    const QString dir = QCoreApplication::applicationDirPath();
    if (!dir.isEmpty()) return Path(dir);
  }
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && exe.has_parent_path()) return exe.parent_path().string();
  return Path(QDir::currentPath());
}

std::string SystemUserFolders::ConfigFolder() {
  return Path(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

std::string SystemUserFolders::PicturesFolder() {
  return Path(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
}

std::string SystemUserFolders::HomeFolder() { return Path(QDir::homePath()); }

bool SystemUserFolders::IsWritable(const std::string& folder) {
  // Qt replaces the XXXXXX with a unique ending, and the probe's destructor removes the file.
  QTemporaryFile probe(Name(folder) + QStringLiteral("/.tovrex-probe-XXXXXX"));
  return probe.open();
}

bool SystemUserFolders::MakeFolder(const std::string& folder) {
  return !folder.empty() && QDir().mkpath(Name(folder));
}

bool SystemUserFolders::SameFolder(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  const QString first = QFileInfo(Name(a)).canonicalFilePath();
  // A path that does not exist has an empty canonical form; without this test two missing folders
  // would count as the same.
  return !first.isEmpty() && first == QFileInfo(Name(b)).canonicalFilePath();
}

}  // namespace tovrex
