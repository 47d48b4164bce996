#pragma once
// The log of every frame in both directions, one line a frame, written as it
// happens so that a test can follow it while the emulator runs.

#include <cstdio>
#include <string>

#include "bytes.h"

namespace tovrex::emulator {

class FrameLog {
 public:
  FrameLog() = default;
  ~FrameLog();
  FrameLog(const FrameLog&) = delete;
  FrameLog& operator=(const FrameLog&) = delete;

  bool Open(const std::string& path, std::string& error);

  void Host(const Bytes& wire);                                  // H> ...
  void Camera(const Bytes& wire);                                // C> ...
  void Malformed(const Bytes& wire, const std::string& reason);  // H! ... reason

 private:
  void Line(const char* prefix, const Bytes& wire, const std::string& tail);
  std::FILE* file_ = nullptr;
};

}  // namespace tovrex::emulator
