#pragma once
// The folder list DirOut: the chosen folder with the folders above it down from
// the root, and the folders inside it. Opening an entry (double click or
// Enter) makes it the chosen folder. The list follows changes of the folder
// on disk.

#include <QFileSystemWatcher>
#include <QListWidget>
#include <QString>

namespace tovrex {

// The folder as the list names it: absolute, without a final separator except
// for the root.
QString FolderPathForm(const QString& path);

class FolderList : public QListWidget {
  Q_OBJECT
 public:
  explicit FolderList(QWidget* parent = nullptr);

  // Shows `path`. Returns 0, or the failure number when the folder cannot be
  // listed (76 path not found, 70 no permission, ...); the list is then left
  // as it was.
  int SetPath(const QString& path);
  QString Path() const { return path_; }

 signals:
  // After every successful SetPath, the user's and the program's.
  void pathChanged(const QString& path);
  // The user opened an entry whose folder cannot be listed any more.
  void openFailed(int failureNumber);

 private:
  void Fill();
  void OpenEntry(QListWidgetItem* item);

  QString path_;
  QFileSystemWatcher watcher_;
};

}  // namespace tovrex
