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
  static const bool enabled = std::getenv("TOVREX_DEBUG") != nullptr;
  return enabled;
}

void Emit(std::string_view text) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  if (Sink()) {
    Sink()(text);
    return;
  }
  if (EnvironmentAsksForDebug()) std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace

void DebugText(std::string_view text) { Emit(text); }

bool DebugEnabled() {
  std::lock_guard<std::mutex> lock(SinkMutex());
  return Sink() || EnvironmentAsksForDebug();
}

void DebugLine(std::string_view text) {
  std::string line(text);
  line.push_back('\n');
  Emit(line);
}

void SetDebugSink(std::function<void(std::string_view)> sink) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  Sink() = std::move(sink);
}

}  // namespace tovrex
