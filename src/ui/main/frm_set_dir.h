#pragma once
// The output-folder window frmSetDir: drive list, folder list, the chosen
// folder, and the free space of the drive with the number of pictures of each
// quality that fit. cmdOK makes the chosen folder the OutputFolder, cmdExit
// puts back the folder it had when the window was loaded.

#include <QMap>
#include <QWidget>
#include <array>
#include <string>

#include "ui/main/folder_window_layout.h"
#include "ui/main/program_context.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace tovrex {

class DriveList;
class FolderList;

class FrmSetDir : public QWidget {
  Q_OBJECT
 public:
  // Creates the window and runs its load step; Activate() follows once it is shown.
  explicit FrmSetDir(ProgramContext& context);

  // The activation steps: the lists back to OutputFolder, falling back to
  // ProgramFolder with a beep when its folder or drive is not usable.
  void Activate();
  void ShowFolderFreeSpace();
  void ApplyFolderCaptions();
  void LayoutFolderWindow();

  const std::string& SavedFolder() const { return savedFolder_; }
  const FolderWindowGeometry& Geometry() const { return geometry_; }

 signals:
  void closing();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void DriveChange(const QString& drive);
  void FolderChange(const QString& path);
  QString CurrentFolderOfDrive(const QString& drive) const;
  // The values for screen readers, with their headings.
  void NameValues();
  void Ok();
  void Exit();

  ProgramContext& context_;
  std::string savedFolder_;
  FolderWindowGeometry geometry_;
  QMap<QString, QString> driveFolders_;  // the folder last shown on each drive
  bool activating_ = false;
  bool deactivated_ = false;       // lost the activation to another window
  bool deactivatedToBox_ = false;  // ... to one of its own message boxes

  QLabel* lbl1_;
  QLabel* lblOut_;
  DriveList* drvOut_;
  FolderList* dirOut_;
  QGroupBox* fraSpace_;
  QLabel* lbl2_;
  QLabel* lbl5_;
  std::array<QLabel*, 3> lbl4_;
  std::array<QLabel*, 3> lbl3_;
  QPushButton* cmdOK_;
  QPushButton* cmdExit_;
};

}  // namespace tovrex
