/*
 * Sounds the system beep by handing the call to Qt.
 */
#include "ui/common/beep.h"

#include <QApplication>

namespace tovrex {

void SystemBeeper::Beep() { QApplication::beep(); }

}  // namespace tovrex
