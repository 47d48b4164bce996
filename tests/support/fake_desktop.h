#pragma once
// The desktop's services as the tests see them: a sleep inhibitor that
// counts the blocks it gives and gets back, a notifier and a task bar that
// keep what they were told.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop_services.h"

namespace tovrex::testing {

class CountingInhibitor final : public SleepInhibitor {
 public:
  std::unique_ptr<SleepBlock> Block(const std::string& why) override {
    reasons.push_back(why);
    if (refuse) return nullptr;
    ++held;
    return std::make_unique<Counted>(held);
  }

  bool refuse = false;               // the system says no
  int held = 0;                      // blocks given and not yet let go
  std::vector<std::string> reasons;  // of every block asked for

 private:
  class Counted final : public SleepBlock {
   public:
    explicit Counted(int& held) : held_(held) {}
    ~Counted() override { --held_; }

   private:
    int& held_;
  };
};

class RecordingNotifier final : public DesktopNotifier {
 public:
  void Notify(const std::string& summary, const std::string& body) override {
    sent.emplace_back(summary, body);
  }
  std::vector<std::pair<std::string, std::string>> sent;
};

class RecordingTaskBar final : public TaskBarProgress {
 public:
  void Show(double fraction) override { shown.push_back(fraction); }
  void Hide() override { ++hidden; }
  std::vector<double> shown;
  int hidden = 0;
};

// Desktop services of the three recorders, which stay owned by the services.
struct FakeDesktop {
  FakeDesktop() {
    auto sleepPart = std::make_unique<CountingInhibitor>();
    auto notifierPart = std::make_unique<RecordingNotifier>();
    auto taskBarPart = std::make_unique<RecordingTaskBar>();
    sleep = sleepPart.get();
    notifier = notifierPart.get();
    taskBar = taskBarPart.get();
    services.sleep = std::move(sleepPart);
    services.notifier = std::move(notifierPart);
    services.taskBar = std::move(taskBarPart);
  }
  DesktopServices services;
  CountingInhibitor* sleep;
  RecordingNotifier* notifier;
  RecordingTaskBar* taskBar;
};

}  // namespace tovrex::testing
