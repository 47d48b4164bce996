/*
 * Events reach next_ by one of two paths. Those given to Paced are either called at once or kept
 * in waiting_ as functions that own copies of their arguments. The others call HandOn first and
 * then go straight to next_. The first event kept books one HandOn with the link for after its
 * next write, and later ones just join the queue.
 */
#include "transfer/request_paced_events.h"

#include <utility>

namespace tovrex {

RequestPacedEvents::RequestPacedEvents(CameraLink& link, SessionObserver& next,
                                       MessageSink& messages, std::function<bool()> running)
    : link_(link),
      next_(next),
      messages_(*this, messages),
      running_(std::move(running)),
      self_(std::make_shared<RequestPacedEvents*>(this)) {}

void RequestPacedEvents::HandOn() {
  // A handler may bring more events: those follow in their turn.
  while (!waiting_.empty()) {
    // The swap empties waiting_ before the first call, so a handler that queues an event adds to
    // waiting_ and not to the vector being walked. The outer loop then picks up what was added.
    std::vector<std::function<void(SessionObserver&)>> events;
    events.swap(waiting_);
    for (const auto& event : events) event(next_);
  }
}

void RequestPacedEvents::Paced(std::function<void(SessionObserver&)> event) {
  // A queue with something in it means that a HandOn is already booked, so the conditions are
  // asked for the first event only. Later ones join without asking, or they would overtake it: a
  // cell change, a new total and a saved picture arriving before one request make three entries
  // and one booking.
  if (waiting_.empty()) {
    if (!running_() || !link_.RequestDue()) {
      event(next_);
      return;
    }
    // The link may run this after the object is gone: self_ went with it, lock gives null and
    // nothing is called. If an earlier HandOn has emptied the queue, this one finds nothing to do.
    link_.RunAfterNextWrite([self = std::weak_ptr<RequestPacedEvents*>(self_)] {
      if (const auto events = self.lock()) (*events)->HandOn();
    });
  }
  waiting_.push_back(std::move(event));
}

MessageAnswer RequestPacedEvents::Boxes::Show(const MessageRequest& request) {
  events_.HandOn();
  return next_.Show(request);
}

void RequestPacedEvents::Boxes::Notify(const MessageRequest& request) {
  events_.HandOn();
  next_.Notify(request);
}

// The state is captured by value, since the caller's cell may have changed by the time the event
// is handed on.
void RequestPacedEvents::CellChanged(CellNumber cell, const Cell& state) {
  Paced([cell, state](SessionObserver& o) { o.CellChanged(cell, state); });
}
void RequestPacedEvents::FreeSpaceRead(const std::optional<FreeSpace>& free) {
  Paced([free](SessionObserver& o) { o.FreeSpaceRead(free); });
}
void RequestPacedEvents::BeyondFreeSpace(CellNumber cell) {
  Paced([cell](SessionObserver& o) { o.BeyondFreeSpace(cell); });
}
void RequestPacedEvents::TotalChanged(std::int64_t totalBytes) {
  Paced([totalBytes](SessionObserver& o) { o.TotalChanged(totalBytes); });
}
void RequestPacedEvents::RunStarted(const RunPlan& plan) {
  Paced([plan](SessionObserver& o) { o.RunStarted(plan); });
}
void RequestPacedEvents::OutputNamed(CellNumber cell, const std::string& file) {
  Paced([cell, file](SessionObserver& o) { o.OutputNamed(cell, file); });
}
void RequestPacedEvents::PictureSaved(const SavedPicture& saved) {
  Paced([saved](SessionObserver& o) { o.PictureSaved(saved); });
}
void RequestPacedEvents::PictureSkipped(CellNumber cell, SkipReason reason) {
  Paced([cell, reason](SessionObserver& o) { o.PictureSkipped(cell, reason); });
}

void RequestPacedEvents::ListingStarted() {
  HandOn();
  next_.ListingStarted();
}
void RequestPacedEvents::PictureFound(CellNumber cell, int pictureNumber) {
  HandOn();
  next_.PictureFound(cell, pictureNumber);
}
void RequestPacedEvents::PictureListed(CellNumber cell) {
  HandOn();
  next_.PictureListed(cell);
}
void RequestPacedEvents::PictureMissing(int pictureNumber) {
  HandOn();
  next_.PictureMissing(pictureNumber);
}
void RequestPacedEvents::ListingEnded(const Error& result) {
  HandOn();
  next_.ListingEnded(result);
}
// RunStarted may still be waiting here; HandOn delivers it before the picture's start.
void RequestPacedEvents::PictureStarted(CellNumber cell) {
  HandOn();
  next_.PictureStarted(cell);
}
void RequestPacedEvents::BytesDone(CellNumber cell, std::int64_t received, std::int32_t expected) {
  HandOn();
  next_.BytesDone(cell, received, expected);
}
void RequestPacedEvents::PictureFailed(CellNumber cell, const Error& result) {
  HandOn();
  next_.PictureFailed(cell, result);
}
// The last picture's saved event may be waiting with no further request to release it, so it is
// handed on before the end is told.
void RequestPacedEvents::RunEnded(const RunSummary& summary) {
  HandOn();
  next_.RunEnded(summary);
}
void RequestPacedEvents::SessionClosed() {
  HandOn();
  next_.SessionClosed();
}
void RequestPacedEvents::ConnectionLost(std::optional<CellNumber> cell) {
  HandOn();
  next_.ConnectionLost(cell);
}
void RequestPacedEvents::WaitingForCamera(const std::string& device, std::chrono::seconds left) {
  HandOn();
  next_.WaitingForCamera(device, left);
}
void RequestPacedEvents::CameraBack(const std::string& device) {
  HandOn();
  next_.CameraBack(device);
}
void RequestPacedEvents::RunResumed(std::optional<CellNumber> cell) {
  HandOn();
  next_.RunResumed(cell);
}
void RequestPacedEvents::ResumeRefused(ResumeRefusal why) {
  HandOn();
  next_.ResumeRefused(why);
}

}  // namespace tovrex
