/*
 * Runs Qt's pending events at a limited rate, and creates the application object without which
 * ProcessEvents returns at once.
 */
#include "platform/qt_event_pump.h"

#include <QtCore/QCoreApplication>

namespace tovrex {

void QtEventPump::ProcessEvents() {
  if (QCoreApplication::instance() == nullptr) return;
  const MonotonicTime now =
      clock_ != nullptr ? clock_->MonotonicNow() : std::chrono::steady_clock::now();
  if (now - lastEvents_ < kEventInterval) return;
  lastEvents_ = now;
  QCoreApplication::processEvents();
}

void EnsureCoreApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  // Qt refers to argc and argv for the application's whole life, so they must outlast this call.
  static int argc = 1;
  static char name[] = "tovrex";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* application = new QCoreApplication(argc, argv);
  (void)application;
}

}  // namespace tovrex
