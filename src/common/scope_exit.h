#pragma once
// Runs a step when a scope is left, however it is left (a return, an
// exception): the one form of "undo this at the end" in the program.

#include <utility>

namespace tovrex {

template <typename Step>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(Step step) : step_(std::move(step)) {}
  ~ScopeExit() { step_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Step step_;
};

// How deep a kind of call is nested on the stack (a handler running, a
// command under way): one more until the scope is left.
[[nodiscard]] inline auto Nest(int& depth) {
  ++depth;
  return ScopeExit([&depth] { --depth; });
}

}  // namespace tovrex
