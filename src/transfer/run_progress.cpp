#include "transfer/run_progress.h"

#include <algorithm>

namespace tovrex {

double RunProgressState::Fraction() const {
  if (bytesTotal <= 0) return chosen > 0 ? static_cast<double>(done) / chosen : 0.0;
  return std::clamp(static_cast<double>(bytesDone) / static_cast<double>(bytesTotal), 0.0, 1.0);
}

RunProgress::RunProgress(const PictureTable& pictures, Clock& clock)
    : pictures_(pictures), clock_(clock) {}

std::int64_t RunProgress::SizeOf(CellNumber cell) const {
  return std::max<std::int64_t>(0, pictures_[cell].FileSize());
}

RunProgressState RunProgress::State() const {
  RunProgressState s;
  s.running = running_;
  s.done = done_;
  s.chosen = chosen_;
  s.bytesTotal = bytesTotal_;
  s.bytesDone = std::min(bytesTotal_, bytesFinished_ + currentReceived_);
  if (firstBytesAt_) {
    const double seconds = lastBytesAt_ - *firstBytesAt_;
    if (seconds >= kRateAfterSeconds && lineBytes_ > 0) {
      const double rate = static_cast<double>(lineBytes_) / seconds;
      s.secondsLeft = static_cast<double>(s.bytesTotal - s.bytesDone) / rate;
    }
  }
  return s;
}

void RunProgress::RunStarted(const RunPlan& plan) {
  running_ = true;
  inRun_.fill(false);
  finished_.fill(false);
  done_ = 0;
  chosen_ = 0;
  bytesTotal_ = 0;
  bytesFinished_ = 0;
  currentReceived_ = 0;
  firstBytesAt_.reset();
  lineBytes_ = 0;
  afterLostLine_ = false;
  for (const CellNumber cell : plan.cells) {
    if (inRun_[cell]) continue;
    inRun_[cell] = true;
    ++chosen_;
    bytesTotal_ += SizeOf(cell);
  }
}

void RunProgress::PictureStarted(CellNumber cell) {
  currentReceived_ = 0;
  // A cell that had no room at the start may have got it since.
  if (!running_ || inRun_[cell]) return;
  inRun_[cell] = true;
  ++chosen_;
  bytesTotal_ += SizeOf(cell);
}

void RunProgress::OutputNamed(CellNumber, const std::string&) {
  // A new attempt at the picture starts from its first byte.
  currentReceived_ = 0;
}

void RunProgress::BytesDone(CellNumber, std::int64_t received, std::int32_t) {
  if (!running_) return;
  const double now =
      std::chrono::duration<double>(clock_.MonotonicNow().time_since_epoch()).count();
  const std::int64_t fresh = received >= currentReceived_ ? received - currentReceived_ : received;
  currentReceived_ = received;
  if (!firstBytesAt_) {
    // The clock starts with the first block: what came before it took no time measured.
    firstBytesAt_ = now;
  } else if (afterLostLine_) {
    // The wait for the line, and the first block after it, are left out of the rate.
    *firstBytesAt_ += now - lastBytesAt_;
  } else {
    lineBytes_ += fresh;
  }
  afterLostLine_ = false;
  lastBytesAt_ = now;
}

void RunProgress::Finish(CellNumber cell) {
  currentReceived_ = 0;
  if (!inRun_[cell] || finished_[cell]) return;
  finished_[cell] = true;
  ++done_;
  bytesFinished_ += SizeOf(cell);
}

void RunProgress::PictureSaved(const SavedPicture& saved) {
  if (running_ && saved.cell) Finish(*saved.cell);
}

void RunProgress::PictureSkipped(CellNumber cell, SkipReason reason) {
  if (!running_ || !inRun_[cell] || finished_[cell]) return;
  if (reason == SkipReason::NotOnCamera) {
    Finish(cell);
    return;
  }
  // Out of room since the run started: no longer part of it.
  inRun_[cell] = false;
  --chosen_;
  bytesTotal_ -= SizeOf(cell);
}

void RunProgress::RunEnded(const RunSummary&) { running_ = false; }

void RunProgress::ConnectionLost(std::optional<CellNumber>) {
  if (running_) afterLostLine_ = true;
}

void RunProgress::SessionClosed() { running_ = false; }

}  // namespace tovrex
