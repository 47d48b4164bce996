#include "platform/free_space.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <limits>

#include "common/debug_output.h"

namespace tovrex {
namespace {

// The folder itself, or the closest folder above it that exists.
QString ExistingFolder(const QString& path) {
  if (path.isEmpty()) return {};
  QFileInfo info(path);
  QString current = info.absoluteFilePath();
  while (!current.isEmpty()) {
    QFileInfo here(current);
    if (here.exists() && here.isDir()) return current;
    const QString parent = QFileInfo(current).absolutePath();
    if (parent == current) break;
    current = parent;
  }
  return {};
}

std::int64_t FreeBytes(const QString& folder) {
  QStorageInfo storage(folder);
  if (!storage.isValid() || !storage.isReady()) return -1;
  return storage.bytesAvailable();
}

}  // namespace

std::int32_t DriveFreeSpace(const std::string& folder, const std::string& fallbackFolder) {
  DebugLine("<" + folder + ">");
  QString existing = ExistingFolder(QString::fromStdString(folder));
  if (existing.isEmpty()) {
    DebugLine("GetDiskSpaceFree ERR(53)");
    existing = ExistingFolder(QString::fromStdString(fallbackFolder));
  }
  if (existing.isEmpty()) return 0;
  const std::int64_t free = FreeBytes(existing);
  if (free < 0) return 0;
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(free > kMax ? kMax : free);
}

}  // namespace tovrex
