/*
 * Writes frames to a text file as hex lines, with a prefix for the direction or for a malformed
 * frame. Open comes first; all three kinds of entry then pass through Line.
 */
#include "frame_log.h"

#include <cerrno>
#include <cstring>

namespace tovrex::emulator {

FrameLog::~FrameLog() {
  if (file_ != nullptr) std::fclose(file_);
}

bool FrameLog::Open(const std::string& path, std::string& error) {
  file_ = std::fopen(path.c_str(), "w");
  if (file_ == nullptr) {
    error = "cannot write the log " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void FrameLog::Host(const Bytes& wire) { Line("H> ", wire, {}); }

void FrameLog::Camera(const Bytes& wire) { Line("C> ", wire, {}); }

void FrameLog::Malformed(const Bytes& wire, const std::string& reason) {
  Line("H! ", wire, reason);
}

void FrameLog::Line(const char* prefix, const Bytes& wire, const std::string& tail) {
  // Without an open file, entries are silently dropped, so logging is optional for callers.
  if (file_ == nullptr) return;
  // One write a line, so that a reader never sees half a line for long.
  std::string line = prefix + Hex(wire);
  if (!tail.empty()) line += " " + tail;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

}  // namespace tovrex::emulator
