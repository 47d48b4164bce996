#pragma once
// The camera's main loop: frames in, replies out, every frame logged.

#include "camera.h"
#include "frame_log.h"
#include "line.h"
#include "pty.h"

namespace tovrex::emulator {

enum class ServeEnd { kStopped, kDisconnected, kDropped, kLineLost };

// Serves until `stop` is set, the line is dropped or lost, or (with
// `exit_on_disconnect`) a Disconnect has been answered.
ServeEnd Serve(Pty& pty, Line& line, Camera& camera, FrameLog& log, bool exit_on_disconnect,
               const volatile int& stop);

}  // namespace tovrex::emulator
