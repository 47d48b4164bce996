#pragma once
// The port list cmbPort: entries "COM 1" to "COM 5". The open list shows
// beside each entry the device it stands for on this machine, and the closed
// list names the chosen entry's device in its tool tip. The devices are looked
// up again every time the list opens, so an adapter plugged in later shows.
// With the system's own list, the first look waits until the list has been
// painted once, so that the window is on the screen before the system is
// asked; until then only the devices of TOVREX_COM<n> are known.

#include <QComboBox>
#include <functional>
#include <vector>

#include "platform/port_devices.h"

namespace tovrex {

class PortList : public QComboBox {
  Q_OBJECT
 public:
  using ChoiceSource = std::function<std::vector<PortChoice>()>;

  // `source` gives the entries with their devices; PortChoices() when empty.
  explicit PortList(QWidget* parent = nullptr, ChoiceSource source = {});

  // Puts in the five entries (without any selection signal).
  void FillEntries();
  // True until the devices of the system's list have been looked up.
  bool ScanPending() const { return scanPending_; }
  // Reads the devices again; the chosen entry stays.
  void RefreshDevices();
  // The device entry `index` stands for.
  QString DeviceOf(int index) const;

 protected:
  void showPopup() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void UpdateToolTip();
  bool systemSource_;  // the system's own list, looked at after the first paint
  ChoiceSource source_;
  bool scanPending_ = false;
};

// "COM 1  /dev/ttyUSB0": an entry as the open list shows it.
QString PortEntryWithDevice(const QString& label, const QString& device);

}  // namespace tovrex
