#include "ui/main/drive_list.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSignalBlocker>
#include <QSocketNotifier>
#include <QStorageInfo>
#include <algorithm>

#include "platform/folder_access.h"
#include "platform/free_space.h"

namespace tovrex {
namespace {

// File systems of the kernel and of the system's own bookkeeping: no user
// keeps pictures there.
bool IsPseudoFileSystem(const QByteArray& type) {
  static const QSet<QByteArray> kPseudo = {
      "proc",       "sysfs",       "devtmpfs",  "devpts",   "cgroup",
      "cgroup2",    "mqueue",      "debugfs",   "tracefs",  "securityfs",
      "pstore",     "bpf",         "configfs",  "fusectl",  "hugetlbfs",
      "autofs",     "binfmt_misc", "nsfs",      "efivarfs", "ramfs",
      "rpc_pipefs", "nfsd",        "selinuxfs", "squashfs", "fuse.gvfsd-fuse",
      "fuse.portal"};
  return kPseudo.contains(type);
}

bool IsSystemFolder(const QString& root) {
  for (const char* prefix : {"/proc", "/sys", "/dev", "/run", "/snap", "/boot/efi"}) {
    const QString p = QString::fromLatin1(prefix);
    if (root == p || root.startsWith(p + '/')) {
      // Removable media appear below /run/media on some systems.
      return !root.startsWith(QStringLiteral("/run/media/"));
    }
  }
  return false;
}

}  // namespace

QStringList MountedDrives() {
  QStringList drives{QStringLiteral("/")};
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady()) continue;
    const QString root = volume.rootPath();
    // A bind mount of a single file is no drive.
    if (drives.contains(root) || IsSystemFolder(root) || !QFileInfo(root).isDir()) continue;
    if (IsPseudoFileSystem(volume.fileSystemType())) continue;
    drives.append(root);
  }
  std::sort(drives.begin() + 1, drives.end());
  return drives;
}

QString DriveOfPath(const QString& path) {
  if (path.isEmpty() || QDir::isRelativePath(path)) return {};
  const QString existing =
      QFile::decodeName(NearestExistingFolder(QFile::encodeName(path).toStdString()).c_str());
  if (existing.isEmpty()) return {};
  const QStorageInfo volume(existing);
  if (volume.isValid() && volume.isReady()) return volume.rootPath();
  // Where the system's mount table does not cover the folder (a chroot, a
  // container), the deepest mount folder of the drive list above it counts,
  // and the root at least: every existing folder has a drive.
  QString best = QStringLiteral("/");
  for (const QString& drive : MountedDrives()) {
    const bool above =
        existing == drive || existing.startsWith(drive.endsWith('/') ? drive : drive + '/');
    if (above && drive.size() > best.size()) best = drive;
  }
  return best;
}

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  Refresh();
  connect(this, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) emit driveChosen(itemData(index).toString());
  });
  // The kernel marks the mount table as changed ("exceptional") on every
  // mount and unmount.
  const int fd = OpenMountWatch();
  if (fd >= 0) {
    mounts_ = new QSocketNotifier(fd, QSocketNotifier::Exception, this);
    connect(mounts_, &QSocketNotifier::activated, this, [this]() { Refresh(); });
    connect(mounts_, &QObject::destroyed, [fd]() { CloseMountWatch(fd); });
  }
}

QString DriveList::Drive() const { return currentData().toString(); }

void DriveList::AddDrive(const QString& drive) {
  QString label = drive;
  const QString name = QStorageInfo(drive).displayName();
  if (!name.isEmpty() && name != drive && !drive.endsWith('/' + name)) {
    label += QStringLiteral(" [%1]").arg(name);
  }
  addItem(label, drive);
}

void DriveList::SetDrive(const QString& drive) {
  const QSignalBlocker blocker(this);
  int index = findData(drive);
  if (index < 0) {
    AddDrive(drive);
    index = count() - 1;
  }
  setCurrentIndex(index);
}

void DriveList::Refresh() {
  const QString chosen = Drive();
  const QSignalBlocker blocker(this);
  clear();
  for (const QString& drive : MountedDrives()) AddDrive(drive);
  if (!chosen.isEmpty()) SetDrive(chosen);
  if (view() != nullptr) view()->setMinimumWidth(view()->sizeHintForColumn(0) + 8);
}

void DriveList::showPopup() {
  Refresh();
  QComboBox::showPopup();
}

}  // namespace tovrex
