#pragma once
// A session's events for a window, paced by the line. Between a reply and the
// next request the camera waits, and so does the line: whatever the window
// does there (captions measured and set, cells recoloured, the title and the
// task bar) is added to the copy's time. While a run is under way and the
// camera waits for its next request (CameraLink::RequestDue), the events that
// only change what the window shows wait for that request to be written, and
// are then handed on in their order while its reply crosses the line.
//
// Every other event (one that may show a box or change what is sent next:
// the listing, a failure, the run's end, a lost line) first hands on what
// waits, and so does a message box of the session: what the user sees
// beside a box is up to date.

#include <functional>
#include <memory>
#include <vector>

#include "common/message_box.h"
#include "link/camera_link.h"
#include "transfer/session_events.h"

namespace tovrex {

class RequestPacedEvents final : public SessionObserver {
 public:
  // `link`, `next` and `messages` must outlive this; `running` says whether
  // a copy run is under way. What still waits when this goes is dropped.
  RequestPacedEvents(CameraLink& link, SessionObserver& next, MessageSink& messages,
                     std::function<bool()> running);
  RequestPacedEvents(const RequestPacedEvents&) = delete;
  RequestPacedEvents& operator=(const RequestPacedEvents&) = delete;

  // The session's message boxes: what waits is handed on first.
  MessageSink& Messages() { return messages_; }

  // Hands on what waits, now.
  void HandOn();

  // Events that may wait.
  void CellChanged(CellNumber cell, const Cell& state) override;
  void FreeSpaceRead(const std::optional<FreeSpace>& free) override;
  void BeyondFreeSpace(CellNumber cell) override;
  void TotalChanged(std::int64_t totalBytes) override;
  void RunStarted(const RunPlan& plan) override;
  void OutputNamed(CellNumber cell, const std::string& file) override;
  void PictureSaved(const SavedPicture& saved) override;
  void PictureSkipped(CellNumber cell, SkipReason reason) override;

  // Events handed on at once.
  void ListingStarted() override;
  void PictureFound(CellNumber cell, int pictureNumber) override;
  void PictureListed(CellNumber cell) override;
  void PictureMissing(int pictureNumber) override;
  void ListingEnded(const Error& result) override;
  void PictureStarted(CellNumber cell) override;
  void BytesDone(CellNumber cell, std::int64_t received, std::int32_t expected) override;
  void PictureFailed(CellNumber cell, const Error& result) override;
  void RunEnded(const RunSummary& summary) override;
  void SessionClosed() override;
  void ConnectionLost(std::optional<CellNumber> cell) override;
  void WaitingForCamera(const std::string& device, std::chrono::seconds left) override;
  void CameraBack(const std::string& device) override;
  void RunResumed(std::optional<CellNumber> cell) override;
  void ResumeRefused(ResumeRefusal why) override;

 private:
  class Boxes final : public MessageSink {
   public:
    Boxes(RequestPacedEvents& events, MessageSink& next) : events_(events), next_(next) {}
    MessageAnswer Show(const MessageRequest& request) override;
    void Notify(const MessageRequest& request) override;

   private:
    RequestPacedEvents& events_;
    MessageSink& next_;
  };

  // `event` waits for the next request's write while the camera waits for
  // it during a run; otherwise it is handed on after what waits.
  void Paced(std::function<void(SessionObserver&)> event);

  CameraLink& link_;
  SessionObserver& next_;
  Boxes messages_;
  std::function<bool()> running_;
  std::vector<std::function<void(SessionObserver&)>> waiting_;
  // Alive as long as this; the link's work after the write holds it weakly.
  std::shared_ptr<RequestPacedEvents*> self_;
};

}  // namespace tovrex
