#pragma once
// tovrex-cli ports --check: prints what the adapter check finds for each
// device, each finding with the line that fixes it, and gives the exit
// status: 0 when nothing was found, 1 otherwise.

#include <string>
#include <vector>

#include "common/texts.h"

namespace tovrex::cli {

inline constexpr int kExitPortProblem = 1;

// Checks `devices`; with `alsoUsbTtys` also the USB serial devices the system
// shows that are not among them.
int PrintPortCheck(const std::vector<std::string>& devices, bool alsoUsbTtys, Language language);

}  // namespace tovrex::cli
