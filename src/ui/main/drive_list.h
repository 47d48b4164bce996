#pragma once
// The drive list DrvOut. Where the system has no drive letters, a "drive" is a
// mounted volume with a real file system, named by the folder it is mounted
// on; the drive of a path is the volume that holds it. The list follows
// mounts and unmounts as they happen.

#include <QComboBox>
#include <QString>
#include <QStringList>

class QSocketNotifier;

namespace tovrex {

// The mount folders of the volumes a user can keep pictures on, "/" first.
QStringList MountedDrives();

// The mount folder of the volume holding `path` (an absolute path; when it does
// not exist, the closest folder above it that does counts). Where the
// system's mount table does not cover it, the deepest drive above it, "/" at
// the least. Empty when nothing of the path exists.
QString DriveOfPath(const QString& path);

class DriveList : public QComboBox {
  Q_OBJECT
 public:
  explicit DriveList(QWidget* parent = nullptr);

  // The mount folder of the chosen entry.
  QString Drive() const;
  // Chooses the entry of `drive` (adding it when the list lacks it) without
  // running the drive change.
  void SetDrive(const QString& drive);
  // Reads the mounted volumes again, keeping the chosen drive.
  void Refresh();

 signals:
  // The user picked `drive`.
  void driveChosen(const QString& drive);

 protected:
  void showPopup() override;

 private:
  void AddDrive(const QString& drive);
  QSocketNotifier* mounts_ = nullptr;
};

}  // namespace tovrex
