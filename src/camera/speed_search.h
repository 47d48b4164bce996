#pragma once
// Finding the speed the camera is set to: the session start is tried at
// 38400, 19200 and 9600 bit/s in turn, and the first speed at which the camera
// answers is kept.

#include <functional>
#include <vector>

#include "common/result_codes.h"
#include "link/camera_link.h"

namespace tovrex {

// Speed indices (0 9600, 1 19200, 2 38400 bit/s) in the order they are tried.
inline constexpr int kSpeedSearchOrder[] = {2, 1, 0};

struct SpeedSearchResult {
  // 0 when a speed answered; otherwise the result of the last session start
  // tried (9 when a cancel ended the search).
  ResultCode result = ResultTimeout;
  int speedIndex = -1;     // the speed that answered, -1 when none did
  std::vector<int> tried;  // the speed indices tried, in order
};

// For each speed in kSpeedSearchOrder: tells `trying` the speed index, applies
// its settings string to the link's port (open or not) and runs
// StartCameraSession. The first speed whose session start gives 0 ends the
// search: the port stays at that speed and the camera session is open. A
// cancel (9) or a line that is gone ends the search at once. Shows nothing.
SpeedSearchResult FindCameraSpeed(CameraLink& link,
                                  const std::function<void(int speedIndex)>& trying = {});

}  // namespace tovrex
