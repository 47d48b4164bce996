#pragma once
// Opening and ending a camera session, and what a session start that timed
// out tells.

#include <string>
#include <vector>

#include "common/error.h"
#include "common/result_codes.h"
#include "link/camera_link.h"

namespace tovrex {

// Reset frame, CloseFile, Identify, SelectPath, GetStatus, one second each;
// the first non-zero result is returned and the rest skipped. Shows nothing.
ResultCode StartCameraSession(CameraLink& link);

// The ends of a camera session; each command goes out with one second and its
// result is ignored. Neither closes the port.
void EndSessionCloseAndDisconnect(CameraLink& link);  // CloseFile, Disconnect
void EndSessionDisconnect(CameraLink& link);          // Disconnect
void EndSessionCloseFile(CameraLink& link);           // CloseFile; session goes on

// The time-out (result 1) of a session start on `device` at the speeds
// `triedSpeeds` (speed indices: 0 9600, 1 19200, 2 38400 bit/s, any other
// 38400): its message names the device and suggests the speeds not tried,
// or says that no speed answered when all three were tried.
Error SessionStartTimeout(const std::string& device, const std::vector<int>& triedSpeeds);

// The time-out of a read that `limit` replies in a row without data ended
// (EmptyReplyBound, camera/directory.h): its message says so.
Error EmptyRepliesTimeout(int limit);

}  // namespace tovrex
