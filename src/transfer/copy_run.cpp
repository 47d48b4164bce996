// The copy runs: the full copy, a selective run, and the copy loop they share.
#include "camera/session.h"
#include "common/debug_output.h"
#include "common/file_errors.h"
#include "common/paths.h"
#include "common/scope_exit.h"
#include "common/texts.h"
#include "photoindex/index_lines.h"
#include "photoindex/index_page.h"
#include "pictures/folder_recovery.h"
#include "transfer/copy_session.h"
#include "transfer/lost_line_hold.h"

namespace tovrex {

void CopySession::RunFullCopy() {
  if (state_ != SessionState::WaitingToRun) return;
  const auto command = Nest(commandDepth_);
  // The whole full copy is one run: the cancel button only asks it to stop,
  // also while its last steps are still to come. Its folder is the one of
  // its start, for the listing's look into it as for every picture.
  const auto folder = FixRunFolder();
  state_ = SessionState::Running;
  if (!RunListing() && !Closed()) {
    CopySelectedPictures();
    if (Closed()) return;
    state_ = SessionState::Running;
    RunSummary summary = current_;
    summary.picturesLeft = 0;
    for (const CellNumber c : ShownCells()) {
      if (cells_[c].LeftToCopy()) ++summary.picturesLeft;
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
  const auto command = Nest(commandDepth_);
  const Error failed = CopySelectedPictures();
  if (Closed()) return;
  RunSummary summary = current_;
  for (const CellNumber c : ShownCells()) {
    if (cells_[c].LeftToCopy()) ++summary.picturesLeft;
    if (!PumpEvents()) return;
  }
  if (summary.picturesLeft > 0) {
    // The camera session goes on; a failed run leaves no file open on it.
    if (failed) {
      link_.ClearCancel();
      const SessionState before = state_;
      state_ = SessionState::Ending;
      EndSessionCloseFile(link_);
      if (state_ == SessionState::Ending) state_ = before;
    }
    // A folder chosen during the run is the one of the next: its pictures
    // and free space count from now on.
    if (OutputFolder() != inventoryFolder_) UpdateCopyTotals();
    if (Closed()) return;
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

bool CopySession::TakeFolder() {
  // Two copies into one folder would write the same index page, journal and
  // names: the second waits a little, then refuses. Events run while it waits.
  const FolderLockResult locked =
      folderLock_.Acquire(OutputFolder(), kFolderLockWait, [this] { return PumpEvents(); });
  if (!locked) {
    // A lock file that is no file is named; otherwise the folder, which the
    // user knows.
    const int number = locked.failure.failureNumber;
    current_.result = locked.state == FolderLockState::InUse ? FolderInUseError(OutputFolder())
                      : number == FailBadFileMode
                          ? FolderError(number, folderLock_.Path())
                          : FolderError(number, OutputFolder(), locked.failure.reason);
    if (!Closed()) ShowError(current_.result, LanguageOf(settings_.UiLanguage), messages_);
    return false;
  }
  // A picture named just before an earlier run was stopped gets its page and
  // entry now; temporary files of interrupted writes go.
  const FolderRecovery recovery = RecoverOutputFolder(OutputFolder(), messages_);
  for (const SavedPicture& finished : recovery.finished) CountIndexOutcome(finished);
  return true;
}

void CopySession::CountIndexOutcome(const SavedPicture& saved) {
  if (!saved.pageResult) ++current_.pageProblems;
  const bool entryMissing = saved.entry && *saved.entry != IndexOutcome::Added;
  if (entryMissing) {
    ++current_.indexProblems;
    if (*saved.entry == IndexOutcome::NoBodyLine) current_.indexHasNoBody = true;
    if (*saved.entry == IndexOutcome::Refused) current_.indexRefused = true;
  }
  // A page or entry that failed is named; an index without a body line or
  // one that is not used is told once for the whole run.
  const bool entryFailed = entryMissing && *saved.entry == IndexOutcome::Failed;
  const FileResult manifest = saved.manifest.value_or(FileResult{});
  if (!manifest) ++current_.manifestProblems;
  if (!saved.pageResult || entryFailed || !manifest) {
    current_.unfinished.push_back({saved.file, saved.pageResult, entryFailed, manifest});
  }
}

Error CopySession::CopySelectedPictures() {
  if (Closed()) return {};
  const auto command = Nest(commandDepth_);
  const SessionState before = state_;
  state_ = SessionState::Running;
  const auto folder = FixRunFolder();
  current_ = RunSummary{};
  current_.mode = setup_.mode;
  if (!TakeFolder()) {
    link_.ClearCancel();
    if (!Closed()) state_ = before;
    return current_.result;
  }
  const ScopeExit release([this] { folderLock_.Release(); });
  // Another copy may have put the same pictures into the folder while this
  // one listed them or waited for the folder: it is looked at again now.
  foundUnderLock_.fill(false);
  TakeInventory(true);
  UpdateCopyTotals();
  if (Closed()) return {};
  observer_.RunStarted(PlanRun());

  Error failed;
  for (const CellNumber c : AllCells()) {
    if (Closed()) break;
    if (cells_[c].state == CellState::Chosen) {
      failed = CopyPicture(c);
      if (failed) break;
    } else if (cells_[c].Shown()) {
      PassOver(c);
    }
  }
  FinishRunFolder();
  // A cancel pressed after the run's last command has nothing left to stop;
  // it must not end the next run before it starts.
  link_.ClearCancel();
  current_.result = failed;
  if (!Closed()) state_ = before;
  return failed;
}

RunPlan CopySession::PlanRun() const {
  RunPlan plan;
  for (const CellNumber c : AllCells()) {
    if (cells_[c].state == CellState::Chosen) plan.cells.push_back(c);
  }
  plan.totalBytes = totalCopySize_;
  plan.freeSpace = freeDiskSpace_;
  return plan;
}

Error CopySession::CopyPicture(CellNumber cell) {
  // The picture's fields and captions are shown once its first request is
  // on the line (the download runs what is left before it returns).
  link_.RunAfterNextWrite([this, cell] { observer_.PictureStarted(cell); });
  saved_ = false;
  // Of the formats wanted, the files the folder does not hold yet.
  bool jpeg = false;
  bool camera = false;
  FilesToWrite(cell, jpeg, camera);
  // The window offers to wait for a lost line in a box of its own, in place
  // of the lost line's message.
  LostLineHold downloadMessages(messages_, LanguageOf(settings_.UiLanguage),
                                setup_.reconnect.mode == ReconnectMode::Ask);
  DownloadContext context{link_,
                          pictures_,
                          OutputFolder(),
                          jpeg ? PictureFormat::Jpeg : PictureFormat::Camera,
                          setup_.htmlOutput && jpeg,
                          settings_.UiLanguage,
                          dataTimeout_,
                          outputFileName_,
                          clock_,
                          downloadMessages,
                          *this,
                          setup_.exif && jpeg};
  context.emptyReplyLimit = setup_.emptyReplyLimit;
  context.cameraFileToo = jpeg && camera;
  context.namePattern = setup_.namePattern;
  context.manifest = setup_.manifest;
  Error failed = DownloadPicture(context, cell);
  if (failed.IsLink(ResultLineLost) && setup_.reconnect.mode != ReconnectMode::Off) {
    failed = ResumeAfterLostLine(cell);
    // The picture goes again, from its first block.
    if (!failed) return CopyPicture(cell);
  }
  if (failed) {
    current_.failed = 1;
    for (const CellNumber later : CellsAfter(cell)) {
      if (cells_[later].state == CellState::Chosen) ++current_.notTried;
    }
    observer_.PictureFailed(cell, failed);
    return failed;
  }
  if (!saved_) {
    // The camera no longer has the picture: it stays chosen and pending.
    ++current_.notOnCamera;
    observer_.PictureSkipped(cell, SkipReason::NotOnCamera);
  }
  UpdateCopyTotals();
  return {};
}

void CopySession::PassOver(CellNumber cell) {
  const Cell& c = cells_[cell];
  SkipReason reason = SkipReason::NotChosen;
  if (c.state == CellState::NoRoom) {
    reason = SkipReason::NoRoom;
    ++current_.skippedNoRoom;
  } else if ((setup_.mode == CopyMode::Full || foundUnderLock_[cell]) &&
             c.copy == CellCopy::InFolder) {
    reason = SkipReason::AlreadyThere;
    ++current_.alreadyThere;
  }
  observer_.PictureSkipped(cell, reason);
}

void CopySession::FinishRunFolder() {
  // A run that saved nothing leaves the index as it was.
  if (setup_.htmlOutput && !Closed() && current_.copied > 0) {
    switch (AddIndexSeparator(OutputFolder(), clock_, messages_)) {
      case IndexOutcome::Added:
        break;
      case IndexOutcome::NoBodyLine:
        current_.indexHasNoBody = true;
        break;
      case IndexOutcome::Failed:
        current_.separatorFailed = true;
        break;
      case IndexOutcome::Refused:
        current_.indexRefused = true;
        break;
    }
  }
  if (current_.indexRefused && !Closed()) {
    messages_.Show(BoxOf(Text(TextId::IndexRefused, LanguageOf(settings_.UiLanguage)) +
                             JoinPath(OutputFolder(), kIndexPageName),
                         MessageIcon::Exclamation));
  }
  if (setup_.gallery && !Closed()) {
    current_.gallery = BuildGallery(OutputFolder(), LanguageOf(settings_.UiLanguage));
    if (!current_.gallery->result) DebugLine("gallery: " + current_.gallery->result.detail);
  }
}

void CopySession::PictureSaved(const SavedPicture& saved) {
  if (!saved.cell) return;
  const CellNumber cell = *saved.cell;
  cells_[cell].copy = CellCopy::Copied;
  cells_[cell].state = CellState::Released;
  cells_[cell].file = saved.file;
  // A file the folder held before stays the picture's file of that format.
  PictureInFolder& in = holdings_[cell];
  if (saved.file.ends_with(".jpg")) {
    in.jpeg = saved.file;
  } else {
    in.camera = saved.file;
  }
  if (!saved.cameraFile.empty()) in.camera = saved.cameraFile;
  saved_ = true;
  ++current_.copied;
  CountIndexOutcome(saved);
  // The picture and its page carry the shot time since they were named
  // (photo programs sort by it); the download told what it could not date.
  for (const FileResult& undated : saved.undated) DebugLine("file time: " + undated.detail);
  current_.copiedBytes += pictures_[cell].FileSize();
  observer_.CellChanged(cell, cells_[cell]);
  observer_.PictureSaved(saved);
}

}  // namespace tovrex
