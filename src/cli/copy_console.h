#pragma once
// What tovrex-cli shows of a copy session. Standard output holds only
// results (the finish message and the summary), so that it can be piped;
// the picture being copied, its progress (a bar with the picture's and the
// whole run's bytes and time left, on a terminal only) and the free space go
// to standard error, and so do problems (pictures passed over, messages, the
// pictures a run left without page or entry). With --quiet only problems and
// the summary remain.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/error.h"
#include "common/texts.h"
#include "transfer/copy_session.h"
#include "transfer/session_events.h"

namespace tovrex::cli {

class CopyConsole final : public SessionObserver {
 public:
  CopyConsole(Language language, bool quiet, std::FILE* out = stdout, std::FILE* err = stderr);

  // The session shown; set once it exists.
  void Attach(const CopySession& session) { session_ = &session; }
  // Ends a progress line still being redrawn, before other output.
  void EndProgressLine();

  const RunSummary* LastRun() const { return ran_ ? &last_ : nullptr; }

  // After a run: what of the index and the pages it could not write, and
  // its finish message (as the window shows it).
  void ReportRunEnd(const RunSummary& summary);
  // The closing line: pictures copied, passed over and failed, bytes, time.
  // Without a run (`run` null) a failed listing counts as the one failure;
  // `alreadyThere` pictures the command line passed over are added.
  void PrintSummary(const RunSummary* run, int alreadyThere, const Error& listing,
                    std::chrono::duration<double> took);

  // SessionObserver
  void PictureMissing(int pictureNumber) override;
  void RunStarted(const RunPlan& plan) override;
  void PictureStarted(CellNumber cell) override;
  void OutputNamed(CellNumber cell, const std::string& file) override;
  void BytesDone(CellNumber cell, std::int64_t received, std::int32_t expected) override;
  void PictureSaved(const SavedPicture& saved) override;
  void PictureSkipped(CellNumber cell, SkipReason reason) override;
  void RunEnded(const RunSummary& summary) override;
  void ConnectionLost(std::optional<CellNumber> cell) override;
  void WaitingForCamera(const std::string& device, std::chrono::seconds left) override;
  void CameraBack(const std::string& device) override;
  void RunResumed(std::optional<CellNumber> cell) override;
  void ResumeRefused(ResumeRefusal why) override;

 private:
  std::string CellText(CellNumber cell) const;
  void Problem(const std::string& line);

  const Language language_;
  const bool quiet_;
  std::FILE* out_;
  std::FILE* err_;
  const bool terminal_;
  const CopySession* session_ = nullptr;

  bool lineOpen_ = false;  // a progress line waits for its end
  bool unknownSpaceTold_ = false;
  std::string file_;  // the file of the current attempt
  bool announced_ = false;
  std::chrono::steady_clock::time_point runStart_;
  std::chrono::steady_clock::time_point attemptStart_;
  int runPictures_ = 0;            // pictures chosen for the run
  int picturesDone_ = 0;           // of them, passed or copied
  std::int64_t runBytes_ = 0;      // bytes of the chosen pictures
  std::int64_t doneBytes_ = 0;     // bytes of the pictures finished in this run
  std::int64_t pictureBytes_ = 0;  // bytes received of the current picture
  RunSummary last_;
  bool ran_ = false;
  // The wait for a lost line: how long it was to last (0 before it starts).
  std::chrono::seconds waitLength_{0};
  std::chrono::steady_clock::time_point lostAt_;  // the line was lost
};

}  // namespace tovrex::cli
