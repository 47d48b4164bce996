#pragma once
// The port list cmbPort: entries "COM 1" to "COM 5". The open list shows
// beside each entry the device it stands for on this machine, and the closed
// list names the chosen entry's device in its tool tip. The devices are looked
// up again every time the list opens, so an adapter plugged in later shows.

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
  // Reads the devices again; the chosen entry stays.
  void RefreshDevices();
  // The device entry `index` stands for.
  QString DeviceOf(int index) const;

 protected:
  void showPopup() override;

 private:
  void UpdateToolTip();
  ChoiceSource source_;
};

// "COM 1  /dev/ttyUSB0": an entry as the open list shows it.
QString PortEntryWithDevice(const QString& label, const QString& device);

}  // namespace tovrex
