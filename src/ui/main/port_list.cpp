/*
 * Fills a combo box with port entries and keeps each entry's device as item data beside its text,
 * so the devices can be renewed without touching the entries or the choice. FillEntries puts in
 * the entries, and RefreshDevices later overwrites the device data, started by a timer after a
 * paint or by the opening of the list. The flag scanPending_ links the two routes: whichever comes
 * first clears it.
 */
#include "ui/main/port_list.h"

#include <QAbstractItemView>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>

namespace tovrex {
namespace {

// Has to be Qt::UserRole, since that is where addItem stores its second argument in FillEntries.
constexpr int kDeviceRole = Qt::UserRole;

// The open list draws the device after the entry's own text.
class DeviceDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // Changes just the text that is drawn; the item keeps its bare label, which the closed list
  // shows.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = PortEntryWithDevice(index.data(Qt::DisplayRole).toString(),
                                       index.data(kDeviceRole).toString());
  }
};

}  // namespace

QString PortEntryWithDevice(const QString& label, const QString& device) {
  if (device.isEmpty()) return label;
  return label + QStringLiteral("  ") + device;
}

// systemSource_ is declared before source_ and so is set first, while `source` still holds its
// function; the other order would test it after the move.
PortList::PortList(QWidget* parent, ChoiceSource source)
    : QComboBox(parent),
      systemSource_(!source),
      source_(source ? std::move(source) : ChoiceSource(&PortChoices)) {
  setEditable(false);
  view()->setItemDelegate(new DeviceDelegate(view()));
  connect(this, &QComboBox::currentIndexChanged, this, &PortList::UpdateToolTip);
}

void PortList::FillEntries() {
  // The blocker also silences the list's own connection to UpdateToolTip, which is why that is
  // called by hand at the end.
  const QSignalBlocker blocker(this);
  clear();
  scanPending_ = systemSource_;
  for (const PortChoice& choice : systemSource_ ? PortChoicesUnscanned() : source_()) {
    addItem(QString::fromStdString(choice.label), QString::fromStdString(choice.device));
  }
  UpdateToolTip();
}

void PortList::RefreshDevices() {
  scanPending_ = false;
  const std::vector<PortChoice> choices = source_();
  const QSignalBlocker blocker(this);
  // Entries and choices are matched by position. If the source returns fewer choices than there
  // are entries, the rest keep the device they had.
  for (int i = 0; i < count() && i < static_cast<int>(choices.size()); ++i) {
    setItemData(i, QString::fromStdString(choices[static_cast<std::size_t>(i)].device),
                kDeviceRole);
  }
  UpdateToolTip();
}

void PortList::paintEvent(QPaintEvent* event) {
  QComboBox::paintEvent(event);
  if (!scanPending_) return;
  // Once the window is on the screen, as soon as the events of its first
  // paint are done.
  QTimer::singleShot(0, this, [this] {
    // Several paints can queue several timers before the first one fires; this second test lets
    // just one of them scan.
    if (scanPending_) RefreshDevices();
  });
}

QString PortList::DeviceOf(int index) const { return itemData(index, kDeviceRole).toString(); }

void PortList::UpdateToolTip() { setToolTip(DeviceOf(currentIndex())); }

void PortList::showPopup() {
  // Comes before the measuring, because a newly found device can make an entry wider.
  RefreshDevices();
  int widest = 0;
  const QFontMetrics metrics(view()->font());
  for (int i = 0; i < count(); ++i) {
    widest =
        std::max(widest, metrics.horizontalAdvance(PortEntryWithDevice(itemText(i), DeviceOf(i))));
  }
  view()->setMinimumWidth(widest + 24);
  QComboBox::showPopup();
}

}  // namespace tovrex
