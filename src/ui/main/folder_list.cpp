/*
 * Shows one folder as an indented list: the root, the folders down to the chosen one, then its
 * subfolders. SetPath checks that a folder can be listed, moves the disk watcher to it, stores it
 * in path_ and lets Fill rebuild the items from there. Opening an entry goes through SetPath as
 * well, while a change on disk runs Fill alone. Items carry their full path and depth, and the
 * delegate turns the depth into indentation.
 */
#include "ui/main/folder_list.h"

#include <QDir>
#include <QFileIconProvider>
#include <QPainter>
#include <QStyledItemDelegate>

#include "common/file_errors.h"
#include "platform/folder_access.h"

namespace tovrex {
namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kDepthRole = Qt::UserRole + 1;
constexpr int kIndentPixels = 10;

// Entries are indented by their depth below the root, as a tree would be.
class IndentDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // The option is const, so a copy is shifted. Only its left edge moves; the right edge stays at
    // the end of the row.
    QStyleOptionViewItem shifted(option);
    shifted.rect.adjust(index.data(kDepthRole).toInt() * kIndentPixels, 0, 0, 0);
    QStyledItemDelegate::paint(painter, shifted, index);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += index.data(kDepthRole).toInt() * kIndentPixels;
    return size;
  }
};

}  // namespace

QString FolderPathForm(const QString& path) {
  // A relative path is resolved against the current folder first; "/a/b/../c/" becomes "/a/c".
  QString clean = QDir::cleanPath(QDir::isRelativePath(path) ? QDir(path).absolutePath() : path);
  if (clean.size() > 1 && clean.endsWith('/')) clean.chop(1);
  return clean;
}

FolderList::FolderList(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new IndentDelegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  setIconSize(QSize(16, 16));
  connect(this, &QListWidget::itemActivated, this, &FolderList::OpenEntry);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this]() { Fill(); });
}

int FolderList::SetPath(const QString& path) {
  if (path.isEmpty()) return FailPathNotFound;
  const QString folder = FolderPathForm(path);
  // Checked before anything changes, so a failure leaves path_, the watcher and the items
  // untouched.
  if (const int failure = FolderListingFailure(QFile::encodeName(folder).toStdString());
      failure != 0) {
    return failure;
  }
  // QFileSystemWatcher warns when given an empty list, as it would be on the first call.
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  path_ = folder;
  watcher_.addPath(path_);
  Fill();
  emit pathChanged(path_);
  return 0;
}

void FolderList::Fill() {
  clear();
  if (path_.isEmpty()) return;
  QFileIconProvider icons;
  const QIcon folderIcon = icons.icon(QFileIconProvider::Folder);

  // The root, then every folder down to the chosen one.
  QStringList parts = path_.split('/', Qt::SkipEmptyParts);
  QString walked = QStringLiteral("/");
  auto add = [&](const QString& text, const QString& full, int depth) {
    auto* item = new QListWidgetItem(folderIcon, text, this);
    item->setData(kPathRole, full);
    item->setData(kDepthRole, depth);
    item->setToolTip(full);
    return item;
  };
  // For "/home/pics" this gives "/" at depth 0, "home" at 1 and "pics" at 2; the subfolders follow
  // at depth 3, indented by 30 pixels.
  QListWidgetItem* chosen = add(QStringLiteral("/"), walked, 0);
  for (int i = 0; i < parts.size(); ++i) {
    walked = QDir(walked).filePath(parts[i]);
    chosen = add(parts[i], walked, i + 1);
  }
  const int childDepth = static_cast<int>(parts.size()) + 1;
  const QDir dir(path_);
  const QFileInfoList children =
      dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& child : children) {
    // The filter lets through links to devices (/dev/null, a terminal); a
    // link counts only when it leads to a folder.
    if (!child.isDir()) continue;
    add(child.fileName(), dir.filePath(child.fileName()), childDepth);
  }
  setCurrentItem(chosen);
}

void FolderList::OpenEntry(QListWidgetItem* item) {
  if (item == nullptr) return;
  // Copied out first: a successful SetPath runs Fill, whose clear() deletes the item.
  const QString target = item->data(kPathRole).toString();
  if (target == path_) return;
  if (const int failure = SetPath(target); failure != 0) {
    // SetPath left the old items in place, so they are read again to drop an entry that has
    // vanished.
    Fill();
    emit openFailed(failure);
  }
}

}  // namespace tovrex
