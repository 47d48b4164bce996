#include "settings/settings_location.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

#include "common/paths.h"

namespace tovrex {
namespace {

std::string FolderOfRunningProgram() {
  if (QCoreApplication::instance() != nullptr) {
    const QString dir = QCoreApplication::applicationDirPath();
    if (!dir.isEmpty()) return dir.toStdString();
  }
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && exe.has_parent_path()) return exe.parent_path().string();
  return QDir::currentPath().toStdString();
}

// A user folder from the system, created when missing; empty when none can be had.
std::string UserFolder(QStandardPaths::StandardLocation location, const QString& below) {
  QString folder = QStandardPaths::writableLocation(location);
  if (folder.isEmpty()) return {};
  if (!below.isEmpty()) folder += "/" + below;
  if (!QDir().mkpath(folder)) return {};
  return WithSeparator(folder.toStdString());
}

}  // namespace

std::string ProgramFolder() { return WithSeparator(FolderOfRunningProgram()); }

bool FolderIsWritable(const std::string& folder) {
  QTemporaryFile probe(QString::fromStdString(JoinPath(folder, ".tovrex-probe-XXXXXX")));
  return probe.open();
}

SettingsLocation LocateSettings(const std::string& programFolder) {
  SettingsLocation location;
  location.programFolder = WithSeparator(programFolder);
  if (FolderIsWritable(location.programFolder)) {
    location.settingsFile = location.programFolder + kSettingsFileName;
    location.defaultOutputFolder = location.programFolder;
    return location;
  }
  std::string config = UserFolder(QStandardPaths::GenericConfigLocation, "tovrex");
  if (config.empty()) config = WithSeparator(QDir::homePath().toStdString());
  location.settingsFile = config + kSettingsFileName;
  std::string pictures = UserFolder(QStandardPaths::PicturesLocation, {});
  if (pictures.empty()) pictures = WithSeparator(QDir::homePath().toStdString());
  location.defaultOutputFolder = pictures;
  return location;
}

}  // namespace tovrex
