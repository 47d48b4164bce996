#pragma once
// The load step of the main window, from the single-instance test to showing
// the window, with the handling of a failed step through FileErrorDialog.

#include "platform/instance_lock.h"
#include "settings/settings_location.h"
#include "ui/main/comm_demo.h"
#include "ui/main/program_context.h"

namespace tovrex {

enum class StartUpOutcome {
  Shown,         // the main window is up; the program runs
  SecondCopy,    // another copy runs: E00 was shown, this one ends
  EndRequested,  // the user chose to end the program after a failure
};

// Exit status of a copy that found another one running.
inline constexpr int kSecondCopyExit = 3;

StartUpOutcome RunStartUp(CommDemo& window, ProgramContext& context, InstanceLock& lock,
                          const SettingsLocation& location);

}  // namespace tovrex
