#pragma once
// Keeps the system from suspending while a copy runs: a session observer
// that holds a sleep block from the start of a run to its end. A full copy
// is one run from its listing on; a selective copy's runs are the presses of
// its start button. A run that fails, is cancelled or loses the camera ends
// with RunEnded or SessionClosed, and the block goes with either, as it
// does with the guard.

#include <memory>
#include <string>

#include "platform/sleep_inhibitor.h"
#include "transfer/session_events.h"

namespace tovrex {

class RunSleepGuard final : public SessionObserver {
 public:
  // `inhibitor` must outlive the guard; `why` is the reason the system shows.
  RunSleepGuard(SleepInhibitor& inhibitor, CopyMode mode, std::string why);

  // A block is held now (false also where the system could not be asked).
  bool Held() const { return block_ != nullptr; }
  // A run is going, whether or not the system gave a block.
  bool Running() const { return running_; }

  void ListingStarted() override;
  void RunStarted(const RunPlan& plan) override;
  void RunEnded(const RunSummary& summary) override;
  void SessionClosed() override;

 private:
  void Take();
  void Let();

  SleepInhibitor& inhibitor_;
  CopyMode mode_;
  std::string why_;
  bool running_ = false;
  std::unique_ptr<SleepBlock> block_;
};

}  // namespace tovrex
