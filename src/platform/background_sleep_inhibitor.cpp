#include "platform/background_sleep_inhibitor.h"

#include <future>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

namespace tovrex {
namespace {

// The system's answer, on its way or there: destroying this waits for it
// and then lets the block it brought go.
class PendingBlock final : public SleepBlock {
 public:
  explicit PendingBlock(std::future<std::unique_ptr<SleepBlock>> answer)
      : answer_(std::move(answer)) {}
  ~PendingBlock() override {
    try {
      answer_.get();
    } catch (...) {
      // An inhibitor that never throws gave nothing to let go.
    }
  }
  PendingBlock(const PendingBlock&) = delete;
  PendingBlock& operator=(const PendingBlock&) = delete;

 private:
  std::future<std::unique_ptr<SleepBlock>> answer_;
};

class BackgroundInhibitor final : public SleepInhibitor {
 public:
  explicit BackgroundInhibitor(std::unique_ptr<SleepInhibitor> inhibitor)
      : asked_(std::make_shared<Asked>()) {
    asked_->inhibitor = std::move(inhibitor);
  }

  std::unique_ptr<SleepBlock> Block(const std::string& why) override {
    if (!asked_->inhibitor) return nullptr;
    // The thread holds the inhibitor for as long as it asks, whatever goes
    // first; one question at a time is put to it.
    auto ask = [asked = asked_, why]() {
      const std::lock_guard<std::mutex> one(asked->oneAtATime);
      return asked->inhibitor->Block(why);
    };
    try {
      return std::make_unique<PendingBlock>(std::async(std::launch::async, ask));
    } catch (const std::system_error&) {
      return ask();
    }
  }

 private:
  struct Asked {
    std::mutex oneAtATime;
    std::unique_ptr<SleepInhibitor> inhibitor;
  };
  std::shared_ptr<Asked> asked_;
};

}  // namespace

std::unique_ptr<SleepInhibitor> InBackground(std::unique_ptr<SleepInhibitor> inhibitor) {
  return std::make_unique<BackgroundInhibitor>(std::move(inhibitor));
}

}  // namespace tovrex
