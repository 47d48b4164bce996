// The copy runs: the full copy, a selective run, and the copy loop they share.
#include "camera/session.h"
#include "photoindex/index_page.h"
#include "transfer/copy_session.h"

namespace tovrex {

void CopySession::RunFullCopy() {
  if (state_ != SessionState::WaitingToRun) return;
  const Nesting command(commandDepth_);
  // The whole full copy is one run: the cancel button only asks it to stop,
  // also while its last steps are still to come.
  state_ = SessionState::Running;
  if (RunListing() == ResultOk && !Closed()) {
    CopySelectedPictures();
    if (Closed()) return;
    state_ = SessionState::Running;
    RunSummary summary = current_;
    summary.picturesLeft = 0;
    for (int i = 1; i <= kCellCount && cells_[i].shown; ++i) {
      if (cells_[i].LeftToCopy()) ++summary.picturesLeft;
      if (!PumpEvents()) return;
    }
    lastRun_ = summary;
    observer_.RunEnded(summary);
  }
  if (Closed()) return;
  EndSessionAndClose(true);
}

void CopySession::StartRun() {
  if (state_ != SessionState::Choosing) return;
  const Nesting command(commandDepth_);
  const ResultCode r = CopySelectedPictures();
  if (Closed()) return;
  RunSummary summary = current_;
  for (int i = 1; i <= kCellCount && cells_[i].shown; ++i) {
    if (cells_[i].LeftToCopy()) ++summary.picturesLeft;
    if (!PumpEvents()) return;
  }
  if (summary.picturesLeft > 0) {
    // The camera session goes on; a failed run leaves no file open on it.
    if (r != ResultOk) {
      link_.ClearCancel();
      const SessionState before = state_;
      state_ = SessionState::Ending;
      EndSessionCloseFile(link_);
      if (state_ == SessionState::Ending) state_ = before;
    }
    lastRun_ = summary;
    observer_.RunEnded(summary);
    return;
  }
  // Everything is copied: the session ends, then the run is reported.
  SendSessionEnd(true);
  state_ = SessionState::Ending;
  try {
    if (link_.Port().IsOpen()) link_.Port().Close();
  } catch (...) {
  }
  summary.sessionEnded = true;
  lastRun_ = summary;
  observer_.RunEnded(summary);
  CloseSession();
}

ResultCode CopySession::CopySelectedPictures() {
  if (Closed()) return ResultOk;
  const Nesting command(commandDepth_);
  const SessionState before = state_;
  state_ = SessionState::Running;
  current_ = RunSummary{};
  current_.mode = setup_.mode;
  UpdateCopyTotals();
  if (Closed()) return ResultOk;

  RunPlan plan;
  for (int i = 1; i <= kCellCount; ++i) {
    if (cells_[i].shown && cells_[i].colour == CellColour::Cyan) plan.cells.push_back(i);
  }
  plan.totalBytes = totalCopySize_;
  plan.freeSpace = freeDiskSpace_;
  observer_.RunStarted(plan);

  ResultCode r = ResultOk;
  for (int i = 1; i <= kCellCount && !Closed(); ++i) {
    const Cell& cell = cells_[i];
    if (cell.shown && cell.colour == CellColour::Cyan) {
      observer_.PictureStarted(i);
      saved_ = false;
      DownloadContext context{link_,
                              pictures_,
                              settings_.OutputFolder,
                              settings_.JpegOutput != 0,
                              setup_.htmlOutput,
                              settings_.UiLanguage,
                              dataTimeout_,
                              outputFileName_,
                              clock_,
                              messages_,
                              *this};
      r = DownloadPicture(context, i);
      if (r != ResultOk) {
        current_.failed = 1;
        for (int j = i + 1; j <= kCellCount; ++j) {
          if (cells_[j].shown && cells_[j].colour == CellColour::Cyan) ++current_.notTried;
        }
        observer_.PictureFailed(i, r);
        break;
      }
      if (!saved_) {
        // The camera no longer has the picture: it stays chosen and pending.
        ++current_.notOnCamera;
        observer_.PictureSkipped(i, SkipReason::NotOnCamera);
      }
      UpdateCopyTotals();
    } else if (cell.shown) {
      SkipReason reason = SkipReason::NotChosen;
      if (cell.colour == CellColour::Red) {
        reason = SkipReason::NoRoom;
        ++current_.skippedNoRoom;
      } else if (setup_.mode == CopyMode::Full && cell.pending && !cell.inFolder.empty()) {
        reason = SkipReason::AlreadyThere;
        ++current_.alreadyThere;
      }
      observer_.PictureSkipped(i, reason);
    }
  }
  if (setup_.htmlOutput && !Closed()) {
    AddIndexSeparator(settings_.OutputFolder, clock_, messages_);
  }
  // A cancel pressed after the run's last command has nothing left to stop;
  // it must not end the next run before it starts.
  link_.ClearCancel();
  current_.result = r;
  if (!Closed()) state_ = before;
  return r;
}

void CopySession::PictureSaved(const SavedPicture& saved) {
  const int cell = saved.cell;
  cells_[cell].pending = false;
  cells_[cell].colour = CellColour::Grey;
  cells_[cell].inFolder = saved.file;
  saved_ = true;
  ++current_.copied;
  current_.copiedBytes += pictures_.PictureFileSize[cell];
  observer_.CellChanged(cell, cells_[cell]);
  observer_.PictureSaved(saved);
}

}  // namespace tovrex
