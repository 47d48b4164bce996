#pragma once
// How deep a kind of call is nested on the stack (a handler running, an
// exchange under way): the count goes up for the life of a scope and down
// again however the scope is left.

namespace tovrex {

class Nesting {
 public:
  explicit Nesting(int& depth) : depth_(depth) { ++depth_; }
  ~Nesting() { --depth_; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;

 private:
  int& depth_;
};

}  // namespace tovrex
