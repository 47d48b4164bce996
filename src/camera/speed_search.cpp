/*
 * Runs the session start at one port speed after another until one answers, noting each attempt in
 * the result it returns.
 */
#include "camera/speed_search.h"

#include "camera/session.h"
#include "common/debug_output.h"
#include "link/port_open.h"

namespace tovrex {

SpeedSearchResult FindCameraSpeed(CameraLink& link, const std::function<void(int)>& trying) {
  SpeedSearchResult search;
  for (const int speedIndex : kSpeedSearchOrder) {
    if (trying) trying(speedIndex);
    // The port must have the new settings before StartCameraSession sends its first frame.
    link.Port().ApplySettings(PortSettings(speedIndex));
    search.tried.push_back(speedIndex);
    search.result = StartCameraSession(link);
    DebugLine("speed " + std::to_string(BitsPerSecondOf(speedIndex)) + ": result " +
              std::to_string(search.result));
    if (search.result == ResultOk) {
      search.speedIndex = speedIndex;
      break;
    }
    // Other failures move on to the next speed; result then holds the latest one and speedIndex
    // stays -1.
    if (search.result == ResultCancelled || link.Port().LineLost()) break;
  }
  return search;
}

}  // namespace tovrex
