#pragma once
// How far a copy run has come: pictures done of the pictures chosen, bytes
// done of the bytes to copy, and the time left at the rate the line has
// brought the run's bytes so far. A session observer; the window shows it
// in its title and on the task bar.

#include <cstdint>
#include <optional>

#include "camera/picture_table.h"
#include "platform/clock.h"
#include "transfer/session_events.h"

namespace tovrex {

struct RunProgressState {
  bool running = false;
  int done = 0;                // pictures of the run copied or passed over
  int chosen = 0;              // pictures of the run
  std::int64_t bytesDone = 0;  // the pictures done, and what has come of the current one
  std::int64_t bytesTotal = 0;
  // Seconds still to go; nothing until the line has brought enough bytes to
  // tell its rate.
  std::optional<double> secondsLeft;

  // Share of the bytes done, 0 to 1.
  double Fraction() const;
};

class RunProgress final : public SessionObserver {
 public:
  // `pictures` (the sizes) and `clock` must outlive the observer.
  RunProgress(const PictureTable& pictures, Clock& clock);

  // As of the last event.
  RunProgressState State() const;

  void RunStarted(const RunPlan& plan) override;
  void PictureStarted(CellNumber cell) override;
  void OutputNamed(CellNumber cell, const std::string& file) override;
  void BytesDone(CellNumber cell, std::int64_t received, std::int32_t expected) override;
  void PictureSaved(const SavedPicture& saved) override;
  void PictureSkipped(CellNumber cell, SkipReason reason) override;
  void RunEnded(const RunSummary& summary) override;
  void SessionClosed() override;
  void ConnectionLost(std::optional<CellNumber> cell) override;

  // The rate is told once the line has brought bytes for this long.
  static constexpr double kRateAfterSeconds = 1.0;

 private:
  std::int64_t SizeOf(CellNumber cell) const;
  void Finish(CellNumber cell);

  const PictureTable& pictures_;
  Clock& clock_;
  bool running_ = false;
  CellArray<bool> inRun_;
  CellArray<bool> finished_;
  int done_ = 0;
  int chosen_ = 0;
  std::int64_t bytesTotal_ = 0;
  std::int64_t bytesFinished_ = 0;
  std::int64_t currentReceived_ = 0;
  // What the line brought after its first block of the run, and since when.
  std::optional<double> firstBytesAt_;
  std::int64_t lineBytes_ = 0;
  double lastBytesAt_ = 0;
  // The line was lost: the time until its first block after the wait is no
  // time of the line's.
  bool afterLostLine_ = false;
};

}  // namespace tovrex
