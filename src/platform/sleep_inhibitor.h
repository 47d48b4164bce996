#pragma once
// Asking the system not to suspend while a long job runs: the job holds a
// block for as long as it runs and lets it go at its end, whatever the end.

#include <memory>
#include <string>

namespace tovrex {

// A held block; destroying it lets the system suspend again.
class SleepBlock {
 public:
  virtual ~SleepBlock() = default;
};

class SleepInhibitor {
 public:
  virtual ~SleepInhibitor() = default;
  // A block with `why` as the reason the system shows for it; nothing when
  // the system cannot be asked (no bus, no service, refused). Never throws.
  virtual std::unique_ptr<SleepBlock> Block(const std::string& why) = 0;
};

// Where no system service is there to ask.
class NoSleepInhibitor final : public SleepInhibitor {
 public:
  std::unique_ptr<SleepBlock> Block(const std::string&) override { return nullptr; }
};

}  // namespace tovrex
