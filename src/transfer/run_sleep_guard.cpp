/*
 * Keeps the system awake from a full copy's listing, or otherwise from the run's start, until the
 * run ends or the session closes.
 */
#include "transfer/run_sleep_guard.h"

namespace tovrex {

RunSleepGuard::RunSleepGuard(SleepInhibitor& inhibitor, CopyMode mode, std::string why)
    : inhibitor_(inhibitor), mode_(mode), why_(std::move(why)) {}

void RunSleepGuard::ListingStarted() {
  if (mode_ == CopyMode::Full) Take();
}

void RunSleepGuard::RunStarted(const RunPlan&) { Take(); }

void RunSleepGuard::RunEnded(const RunSummary&) { Let(); }

void RunSleepGuard::SessionClosed() { Let(); }

void RunSleepGuard::Take() {
  // RunStarted after a full copy's listing finds the block already held.
  if (running_) return;
  running_ = true;
  block_ = inhibitor_.Block(why_);
}

void RunSleepGuard::Let() {
  running_ = false;
  block_.reset();
}

}  // namespace tovrex
