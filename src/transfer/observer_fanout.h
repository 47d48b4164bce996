/*
 * Each override wraps its event in a lambda and gives it to one shared loop, which calls the
 * observers in the order they were added. The calls are made directly, one after another, so an
 * event has reached the last observer before the override returns. That is why the lambdas can
 * capture their arguments by reference: nothing is stored for later. An event newly added to
 * SessionObserver needs an override here too, or the added observers do not hear of it.
 */
#pragma once
// A session observer that hands every event to several others in turn: the
// front end first, then whoever else listens (a log, a test).

#include <vector>

#include "transfer/session_events.h"

namespace tovrex {

class ObserverFanout final : public SessionObserver {
 public:
  // Null is ignored, so a caller can pass a listener that may not exist. There is no check for
  // duplicates: a pointer added twice gets each event twice.
  void Add(SessionObserver* observer) {
    if (observer != nullptr) observers_.push_back(observer);
  }

  void ListingStarted() override {
    Each([](SessionObserver& o) { o.ListingStarted(); });
  }
  void PictureFound(CellNumber c, int n) override {
    Each([&](SessionObserver& o) { o.PictureFound(c, n); });
  }
  void PictureListed(CellNumber c) override {
    Each([&](SessionObserver& o) { o.PictureListed(c); });
  }
  void PictureMissing(int n) override {
    Each([&](SessionObserver& o) { o.PictureMissing(n); });
  }
  void ListingEnded(const Error& r) override {
    Each([&](SessionObserver& o) { o.ListingEnded(r); });
  }
  void CellChanged(CellNumber c, const Cell& s) override {
    Each([&](SessionObserver& o) { o.CellChanged(c, s); });
  }
  void FreeSpaceRead(const std::optional<FreeSpace>& f) override {
    Each([&](SessionObserver& o) { o.FreeSpaceRead(f); });
  }
  void BeyondFreeSpace(CellNumber c) override {
    Each([&](SessionObserver& o) { o.BeyondFreeSpace(c); });
  }
  void TotalChanged(std::int64_t t) override {
    Each([&](SessionObserver& o) { o.TotalChanged(t); });
  }
  void RunStarted(const RunPlan& p) override {
    Each([&](SessionObserver& o) { o.RunStarted(p); });
  }
  void PictureStarted(CellNumber c) override {
    Each([&](SessionObserver& o) { o.PictureStarted(c); });
  }
  void OutputNamed(CellNumber c, const std::string& f) override {
    Each([&](SessionObserver& o) { o.OutputNamed(c, f); });
  }
  void BytesDone(CellNumber c, std::int64_t r, std::int32_t e) override {
    Each([&](SessionObserver& o) { o.BytesDone(c, r, e); });
  }
  void PictureSaved(const SavedPicture& s) override {
    Each([&](SessionObserver& o) { o.PictureSaved(s); });
  }
  void PictureSkipped(CellNumber c, SkipReason r) override {
    Each([&](SessionObserver& o) { o.PictureSkipped(c, r); });
  }
  void PictureFailed(CellNumber c, const Error& r) override {
    Each([&](SessionObserver& o) { o.PictureFailed(c, r); });
  }
  void RunEnded(const RunSummary& s) override {
    Each([&](SessionObserver& o) { o.RunEnded(s); });
  }
  void SessionClosed() override {
    Each([](SessionObserver& o) { o.SessionClosed(); });
  }
  void ConnectionLost(std::optional<CellNumber> c) override {
    Each([&](SessionObserver& o) { o.ConnectionLost(c); });
  }
  void WaitingForCamera(const std::string& d, std::chrono::seconds l) override {
    Each([&](SessionObserver& o) { o.WaitingForCamera(d, l); });
  }
  void CameraBack(const std::string& d) override {
    Each([&](SessionObserver& o) { o.CameraBack(d); });
  }
  void RunResumed(std::optional<CellNumber> c) override {
    Each([&](SessionObserver& o) { o.RunResumed(c); });
  }
  void ResumeRefused(ResumeRefusal w) override {
    Each([&](SessionObserver& o) { o.ResumeRefused(w); });
  }

 private:
  // Observers have to be added before events flow: a push_back from inside a handler could
  // invalidate the iterators of this loop. An exception from one observer ends the loop, and those
  // after it miss the event.
  template <typename F>
  void Each(const F& event) {
    for (SessionObserver* o : observers_) event(*o);
  }

  // Not owned: an observer must live until the last event has been sent. The front end comes first
  // only if it is added first.
  std::vector<SessionObserver*> observers_;
};

}  // namespace tovrex
