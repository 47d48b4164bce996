/*
 * Turns each report of a copy session into a line of `log`, in the order of arrival, so a test can
 * compare the whole course of a run at once. Plans, saved pictures and summaries are also kept
 * whole for closer checks. Output names and byte counts stay out of the log: names have their own
 * list, and byte counts only reach the `onBytes` hook.
 */
#pragma once
// A session observer that keeps what a copy session reported, as a log of
// short lines ("found 1 #5", "saved 1 75NE07K.jpg", "skipped 3 no-room"),
// and can run a step of the test at a report.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/errors.h"
#include "transfer/session_events.h"

namespace tovrex::testing {

class RecordingSession final : public SessionObserver {
 public:
  void ListingStarted() override { log.push_back("listing"); }
  void PictureFound(CellNumber cell, int number) override {
    log.push_back("found " + std::to_string(cell.Number()) + " #" + std::to_string(number));
  }
  void PictureMissing(int number) override { log.push_back("missing #" + std::to_string(number)); }
  void ListingEnded(const Error& r) override {
    log.push_back("listed " + std::to_string(r.Number()));
  }
  void RunStarted(const RunPlan& plan) override {
    std::string line = "run";
    for (const CellNumber cell : plan.cells) line += " " + std::to_string(cell.Number());
    log.push_back(line);
    plans.push_back(plan);
  }
  void PictureStarted(CellNumber cell) override {
    log.push_back("start " + std::to_string(cell.Number()));
  }
  void OutputNamed(CellNumber cell, const std::string& file) override {
    names.push_back(file);
    (void)cell;
  }
  void BytesDone(CellNumber cell, std::int64_t received, std::int32_t) override {
    // The hook runs inside the report, so a test can act in the middle of a picture, for instance
    // once a given number of bytes is in.
    if (onBytes) onBytes(cell.Number(), received);
  }
  void PictureSaved(const SavedPicture& saved) override {
    // A picture saved without a cell is logged as cell 0.
    log.push_back("saved " + std::to_string(saved.cell ? saved.cell->Number() : 0) + " " +
                  saved.file);
    saved_.push_back(saved);
  }
  void PictureSkipped(CellNumber cell, SkipReason reason) override {
    // Pictures that were not chosen would only fill the log. Their text stays in the table below,
    // because the reason's value is the index into it.
    if (reason == SkipReason::NotChosen) return;
    static const char* const kReasons[] = {"not-chosen", "no-room", "already-there",
                                           "not-on-camera"};
    log.push_back("skipped " + std::to_string(cell.Number()) + " " +
                  kReasons[static_cast<std::size_t>(reason)]);
  }
  void PictureFailed(CellNumber cell, const Error& r) override {
    log.push_back("failed " + std::to_string(cell.Number()) + " " + std::to_string(r.Number()));
  }
  void RunEnded(const RunSummary& summary) override {
    log.push_back("ended " + std::to_string(summary.result.Number()));
    summaries.push_back(summary);
  }
  void SessionClosed() override { log.push_back("closed"); }
  void ConnectionLost(std::optional<CellNumber> cell) override {
    log.push_back("lost " + (cell ? std::to_string(cell->Number()) : std::string("listing")));
  }
  void WaitingForCamera(const std::string& device, std::chrono::seconds left) override {
    // The first and the last of a wait: those in between depend on its pace.
    if (left == std::chrono::seconds(0) || !waiting_) {
      // With reports of 30, 20, 10 and 0 seconds left, only 30 and 0 are logged.
      log.push_back("waiting " + device + " " + std::to_string(left.count()));
    }
    waiting_ = left != std::chrono::seconds(0);
  }
  void CameraBack(const std::string& device) override {
    // Ends the wait, so that the first report of a next one is logged again.
    waiting_ = false;
    log.push_back("back " + device);
  }
  void RunResumed(std::optional<CellNumber> cell) override {
    log.push_back("resumed " + (cell ? std::to_string(cell->Number()) : std::string("listing")));
  }
  void ResumeRefused(ResumeRefusal why) override {
    waiting_ = false;
    // Indexed by the value of ResumeRefusal: the texts must keep the order of its values.
    static const char* const kWhy[] = {"declined", "timed-out", "cancelled", "other-pictures"};
    log.push_back(std::string("refused ") + kWhy[static_cast<int>(why)]);
  }

  std::vector<std::string> log;
  std::vector<std::string> names;
  std::vector<SavedPicture> saved_;
  std::vector<RunPlan> plans;
  std::vector<RunSummary> summaries;
  // Gets the cell's number and the bytes received so far; may be left empty.
  std::function<void(int, std::int64_t)> onBytes;

 private:
  bool waiting_ = false;  // a wait for a lost line has begun
};

}  // namespace tovrex::testing
