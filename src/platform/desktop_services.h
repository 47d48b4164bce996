#pragma once
// What a front end may ask of the desktop and the system beside its own
// windows: not to suspend during a copy, a message when a copy has ended,
// and the copy's progress on the task bar. Each is the null form until a
// front end connects it (platform/desktop/desktop_bus.h).

#include <memory>

#include "platform/desktop_notifier.h"
#include "platform/sleep_inhibitor.h"
#include "platform/task_bar_progress.h"

namespace tovrex {

struct DesktopServices {
  std::unique_ptr<SleepInhibitor> sleep = std::make_unique<NoSleepInhibitor>();
  std::unique_ptr<DesktopNotifier> notifier = std::make_unique<NoDesktopNotifier>();
  std::unique_ptr<TaskBarProgress> taskBar = std::make_unique<NoTaskBarProgress>();
};

}  // namespace tovrex
