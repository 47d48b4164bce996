/*
 * Sends diagnostic text to a sink if one is set, else to the destination the environment asks for,
 * else nowhere. The mutex guards both the sink and the writing.
 */
#include "common/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace tovrex {
namespace {

std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}

std::function<void(std::string_view)>& Sink() {
  static std::function<void(std::string_view)> sink;
  return sink;
}

bool EnvironmentAsksForDebug() {
  // Read once; changing the variable later has no effect.
  static const bool enabled = std::getenv("TOVREX_DEBUG") != nullptr;
  return enabled;
}

// Where the lines go: standard error, or the file that TOVREX_DEBUG names
// when its value is a path ("/tmp/tovrex.log"), appended to.
std::FILE* Destination() {
  static std::FILE* const file = [] {
    const char* value = std::getenv("TOVREX_DEBUG");
    // A file that cannot be opened falls back to standard error.
    std::FILE* f = value != nullptr && value[0] == '/' ? std::fopen(value, "ae") : nullptr;
    return f != nullptr ? f : stderr;
  }();
  return file;
}

void Emit(std::string_view text) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  // The sink runs with the mutex held, so it must not call the functions of this module itself.
  if (Sink()) {
    Sink()(text);
    return;
  }
  if (!EnvironmentAsksForDebug()) return;
  std::FILE* out = Destination();
  std::fwrite(text.data(), 1, text.size(), out);
  if (out != stderr) std::fflush(out);
}

}  // namespace

void DebugText(std::string_view text) { Emit(text); }

bool DebugEnabled() {
  std::lock_guard<std::mutex> lock(SinkMutex());
  return Sink() || EnvironmentAsksForDebug();
}

void DebugLine(std::string_view text) {
  // Joined first, so text from another thread cannot fall between a line and its end.
  std::string line(text);
  line.push_back('\n');
  Emit(line);
}

void SetDebugSink(std::function<void(std::string_view)> sink) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  Sink() = std::move(sink);
}

}  // namespace tovrex
