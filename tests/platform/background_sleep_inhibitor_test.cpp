// A sleep block asked for in the background: the caller goes on at once, the
// system's block is held once the system answers, and letting the block go
// waits for that answer, so that none is left behind.
#include "platform/background_sleep_inhibitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace tovrex {
namespace {

// A system that answers only when the test lets it.
class GatedInhibitor final : public SleepInhibitor {
 public:
  // Owned by the test and declared before the inhibitor, so it outlives the thread that uses it.
  // Everything in it is guarded by m, and each change a test waits for is announced through
  // changed.
  struct State {
    std::mutex m;
    std::condition_variable changed;
    bool open = false;
    bool refuse = false;
    int asked = 0;
    int held = 0;
    std::thread::id askedOn;
    std::string why;
  };
  explicit GatedInhibitor(State& state) : state_(state) {}

  std::unique_ptr<SleepBlock> Block(const std::string& why) override {
    std::unique_lock<std::mutex> lock(state_.m);
    ++state_.asked;
    state_.askedOn = std::this_thread::get_id();
    state_.why = why;
    state_.changed.notify_all();
    // Waiting releases m, so Open and WaitFor can take it meanwhile. The open flag is kept, so an
    // Open that came earlier is not lost.
    state_.changed.wait(lock, [this] { return state_.open; });
    if (state_.refuse) return nullptr;
    ++state_.held;
    state_.changed.notify_all();
    // Made while m is still locked, which works because the constructor, unlike the destructor,
    // does not lock it.
    return std::make_unique<Held>(state_);
  }

 private:
  class Held final : public SleepBlock {
   public:
    explicit Held(State& state) : state_(state) {}
    ~Held() override {
      const std::lock_guard<std::mutex> lock(state_.m);
      --state_.held;
    }

   private:
    State& state_;
  };
  State& state_;
};

// The condition is tested with m locked, so it may read the state directly. After ten seconds the
// result is false and the test fails instead of hanging.
template <typename Done>
bool WaitFor(GatedInhibitor::State& s, Done done) {
  std::unique_lock<std::mutex> lock(s.m);
  return s.changed.wait_for(lock, std::chrono::seconds(10), done);
}

void Open(GatedInhibitor::State& s) {
  const std::lock_guard<std::mutex> lock(s.m);
  s.open = true;
  s.changed.notify_all();
}

TEST(BackgroundSleepInhibitor, TheCallerGoesOnWhileTheSystemAnswersAndTheBlockIsHeldThen) {
  GatedInhibitor::State s;
  const auto inhibitor = InBackground(std::make_unique<GatedInhibitor>(s));
  auto block = inhibitor->Block("copying");
  ASSERT_NE(block, nullptr) << "back at once, the system not yet answered";
  // Only after this has the other thread filled in askedOn and why.
  ASSERT_TRUE(WaitFor(s, [&] { return s.asked == 1; }));
  EXPECT_NE(s.askedOn, std::this_thread::get_id()) << "asked on a thread of its own";
  EXPECT_EQ(s.why, "copying");
  Open(s);
  ASSERT_TRUE(WaitFor(s, [&] { return s.held == 1; }));
  // The count is back at 0 as soon as this returns, so the check below needs no waiting.
  block.reset();
  const std::lock_guard<std::mutex> lock(s.m);
  EXPECT_EQ(s.held, 0) << "let go with the block";
}

TEST(BackgroundSleepInhibitor, LettingGoBeforeTheAnswerWaitsForItAndLetsItsBlockGo) {
  for (const bool refuse : {false, true}) {
    GatedInhibitor::State s;
    s.refuse = refuse;
    const auto inhibitor = InBackground(std::make_unique<GatedInhibitor>(s));
    auto block = inhibitor->Block("copying");
    // Makes sure the request is under way, so the block is let go in the middle of it and not
    // before it began.
    ASSERT_TRUE(WaitFor(s, [&] { return s.asked == 1; }));
    // The answer has to come from another thread, because this one is held up in reset until it
    // arrives.
    std::thread answer([&s] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      Open(s);
    });
    block.reset();  // returns once the system has answered
    answer.join();
    const std::lock_guard<std::mutex> lock(s.m);
    // When granted, the count goes to 1 and back to 0 within reset; when refused, it never leaves
    // 0.
    EXPECT_EQ(s.held, 0) << (refuse ? "refused: nothing held" : "the late block is let go");
  }
}

}  // namespace
}  // namespace tovrex
