/*
 * Runs the camera's side of the line in a single loop. Received bytes go through the splitter,
 * which may yield several pieces at once; each is checked, logged and answered in turn before more
 * is read. Malformed pieces are logged and skipped without ending the loop. Returning in the
 * middle of a batch leaves its remaining pieces unanswered.
 */
#include "serve.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "framing.h"

namespace tovrex::emulator {

namespace {

// An unfinished frame after this much silence is reported as malformed.
constexpr auto kQuietLimit = std::chrono::milliseconds(500);

// Gives the host a moment to read what was sent before the line goes away.
// Bytes written to the master reach the slave's queue a little later, and a
// master that closes takes unread bytes with it.
void LetHostRead(const Pty& pty, std::chrono::milliseconds limit) {
  const auto start = std::chrono::steady_clock::now();
  const auto landed = start + std::chrono::milliseconds(100);
  const auto until = start + limit;
  bool seen = false;
  for (;;) {
    const int unread = pty.UnreadByHost();
    const auto now = std::chrono::steady_clock::now();
    if (unread > 0) seen = true;
    // An empty queue ends the wait only once bytes have been seen in it or 100 ms have passed,
    // since they may not have arrived yet. Counts of 0, 12, 0 end it at the second 0; an unknown
    // count (-1) is treated as 0.
    if (unread <= 0 && (seen || now >= landed)) break;
    if (now >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

ServeEnd Serve(Pty& pty, Line& line, Camera& camera, FrameLog& log, bool exit_on_disconnect,
               int camera_speed, const volatile sig_atomic_t& stop) {
  FrameSplitter splitter;
  auto last_byte = std::chrono::steady_clock::now();
  while (!stop) {
    const Bytes bytes = line.Receive(100);
    if (line.HostGone()) return ServeEnd::kLineLost;
    const auto now = std::chrono::steady_clock::now();
    std::vector<FrameSplitter::Piece> pieces;
    if (!bytes.empty()) {
      last_byte = now;
      pieces = splitter.Feed(bytes);
    } else if (splitter.Pending() && now - last_byte > kQuietLimit) {
      pieces = splitter.Flush();
    }
    for (const auto& piece : pieces) {
      if (!piece.problem.empty()) {
        log.Malformed(piece.bytes, piece.problem);
        continue;
      }
      if (camera_speed != 0) {
        // Asked anew for each piece, as the host may change its speed while connected.
        const int host_speed = pty.HostBitsPerSecond();
        if (host_speed != camera_speed) {
          log.Malformed(piece.bytes, "line at " + std::to_string(host_speed) +
                                         " bit/s, camera at " + std::to_string(camera_speed));
          continue;
        }
      }
      const CheckedFrame checked = CheckHostFrame(piece.bytes);
      if (!checked.frame) {
        log.Malformed(piece.bytes, checked.problem);
        continue;
      }
      log.Host(piece.bytes);
      const Bytes reply = camera.Answer(*checked.frame, piece.bytes);
      if (reply.empty()) continue;
      const Bytes sent = line.Send(reply);
      // Logs what Send reports as sent, which need not equal the reply.
      if (!sent.empty()) log.Camera(sent);
      if (line.Dropped()) {
        std::fprintf(stderr, "camera-emulator: line dropped as asked\n");
        LetHostRead(pty, std::chrono::milliseconds(1000));
        pty.Close();
        return ServeEnd::kDropped;
      }
      if (line.HostGone()) return ServeEnd::kLineLost;
      if (exit_on_disconnect && camera.DisconnectAnswered()) {
        // The terminal is left open here, but the reply should be read before the caller goes on
        // to close it.
        LetHostRead(pty, std::chrono::milliseconds(2000));
        return ServeEnd::kDisconnected;
      }
    }
  }
  return ServeEnd::kStopped;
}

}  // namespace tovrex::emulator
