#pragma once
// The desktop and system services of platform/desktop_services.h over
// D-Bus:
// - sleep: logind's Inhibit (what "sleep", mode "block") on the system bus,
//   the desktop portal's Inhibit on the session bus where logind is not
//   there; the block lasts as long as its file descriptor or request;
// - notifications: org.freedesktop.Notifications on the session bus;
// - task bar: the com.canonical.Unity.LauncherEntry signal on the session
//   bus, which docks and task bars of several desktops follow.
// Where a bus or a service is not there, each does nothing and reports no
// error. A D-Bus-free program uses the null forms instead.

#include <memory>
#include <string>

#include "platform/desktop_services.h"

namespace tovrex {

// `who` names the program to the system ("TOVREX"). The program's
// application object is made here if it has none, on the caller's thread, so
// that the inhibitor may then be asked on another (InBackground).
std::unique_ptr<SleepInhibitor> BusSleepInhibitor(const std::string& who);

// `appName` is the program's name in notifications; `desktopId` its desktop
// entry without ".desktop" ("org.tovrex.tovrex"), which the task bar and the
// notification service find the program's icon and entry by.
std::unique_ptr<DesktopNotifier> BusDesktopNotifier(const std::string& appName,
                                                    const std::string& desktopId);
std::unique_ptr<TaskBarProgress> BusTaskBarProgress(const std::string& desktopId);

// All three.
DesktopServices ConnectDesktopBus(const std::string& appName, const std::string& desktopId);

}  // namespace tovrex
