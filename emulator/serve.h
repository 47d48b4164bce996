#pragma once
// The camera's main loop: frames in, replies out, every frame logged.

#include <csignal>

#include "camera.h"
#include "frame_log.h"
#include "line.h"
#include "pty.h"

namespace tovrex::emulator {

enum class ServeEnd { kStopped, kDisconnected, kDropped, kLineLost };

// Serves until `stop` is set, the line is dropped or lost, or (with
// `exit_on_disconnect`) a Disconnect has been answered. A `camera_speed`
// other than 0 is the speed the camera is set to: a frame the host sends at
// another speed would reach it garbled, so it is logged as malformed and not
// answered.
ServeEnd Serve(Pty& pty, Line& line, Camera& camera, FrameLog& log, bool exit_on_disconnect,
               int camera_speed, const volatile sig_atomic_t& stop);

}  // namespace tovrex::emulator
