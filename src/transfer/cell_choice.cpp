// The picture cells: choices and the free-space test.
#include <algorithm>

#include "transfer/copy_session.h"
#include "transfer/space_need.h"

namespace tovrex {

void CopySession::SetCellState(CellNumber cell, CellState state) {
  if (cells_[cell].state == state) return;
  cells_[cell].state = state;
  observer_.CellChanged(cell, cells_[cell]);
}

void CopySession::ComputeCopyTotals() {
  const std::optional<FreeSpace> free = setup_.freeSpace(OutputFolder());
  freeDiskSpace_ = free;
  observer_.FreeSpaceRead(free);
  // The sum is this call's own: a nested call (a click while this one lets
  // events run) computes its own from scratch, and the one finishing last
  // sets the total. The total counts the bytes to copy; the test against the
  // free space counts what the file system will really take.
  std::int64_t total = 0;
  const std::int64_t perPicture = setup_.htmlOutput ? kHtmlBytesPerPicture : 0;
  SpaceNeed need(setup_.htmlOutput, free ? free->blockSize : 1,
                 setup_.htmlOutput ? IndexPageBytes(OutputFolder()) : 0,
                 setup_.exif && settings_.JpegOutput == PictureFormat::Jpeg);
  if (setup_.manifest) need.WithManifest(ManifestBytes(OutputFolder()));
  for (const CellNumber c : ShownCells()) {
    const Cell& cell = cells_[c];
    if (cell.copy != CellCopy::Copied && cell.Chosen()) {
      const Picture& picture = pictures_[c];
      total += picture.FileSize() + perPicture;
      // Every file still to be written, both of a picture kept in both formats.
      bool jpeg = false;
      bool camera = false;
      FilesToWrite(c, jpeg, camera);
      need.Add(picture.FileSize(), picture.record, jpeg, camera);
    }
    // Only a known shortage marks a cell; an unknown free space lets the
    // copy go ahead, and a full disk is still caught while writing.
    if (free && need.Bytes() + kFreeSpaceMargin > free->freeBytes) {
      if (cell.state == CellState::Chosen) SetCellState(c, CellState::NoRoom);
      observer_.BeyondFreeSpace(c);
    } else if (cell.state == CellState::NoRoom) {
      SetCellState(c, CellState::Chosen);
    }
    if (!PumpEvents()) return;
  }
  totalCopySize_ = total;
  observer_.TotalChanged(total);
}

bool CopySession::SetChoice(CellNumber cell, CellState state) {
  if (Closed() || Busy() || !cells_[cell].Shown()) return false;
  const auto command = Nest(commandDepth_);
  SetCellState(cell, state);
  UpdateCopyTotals();
  return true;
}

bool CopySession::Toggle(CellNumber cell) {
  const CellState now = CellAt(cell).state;
  return SetChoice(cell, now == CellState::Released ? CellState::Chosen : CellState::Released);
}

bool CopySession::Choose(CellNumber cell) {
  // A cell over the free space stays so; the totals decide.
  const CellState now = CellAt(cell).state;
  return SetChoice(cell, now == CellState::NoRoom ? CellState::NoRoom : CellState::Chosen);
}

bool CopySession::Release(CellNumber cell) { return SetChoice(cell, CellState::Released); }

bool CopySession::ChooseAll() {
  // During a run the choice must not change what the run copies.
  if (Closed() || Busy()) return false;
  const auto command = Nest(commandDepth_);
  for (const CellNumber c : ShownCells()) {
    // Pictures already copied keep their state, and so do those the folder
    // holds already: each can be chosen by itself to copy it again.
    if (cells_[c].LeftToCopy()) SetCellState(c, CellState::Chosen);
    if (!PumpEvents()) return true;
  }
  UpdateCopyTotals();
  return true;
}

bool CopySession::ReleaseAll() {
  if (Closed() || Busy()) return false;
  const auto command = Nest(commandDepth_);
  for (const CellNumber c : ShownCells()) {
    SetCellState(c, CellState::Released);
    if (!PumpEvents()) return true;
  }
  UpdateCopyTotals();
  return true;
}

void CopySession::ChangeFolder(const std::string& folder) {
  if (Closed()) return;
  const auto command = Nest(commandDepth_);
  // During a run the choice is the next run's folder.
  settings_.OutputFolder = folder;
  UpdateCopyTotals();
}

void CopySession::UpdateCopyTotals() {
  if (Closed()) return;
  const auto command = Nest(commandDepth_);
  // Another folder (the folder window) holds other pictures.
  if (!Busy() && !listingResult_ && state_ != SessionState::New &&
      state_ != SessionState::WaitingToRun && OutputFolder() != inventoryFolder_) {
    TakeInventory();
  }
  ComputeCopyTotals();
}

bool CopySession::AnyPicturePending() const {
  for (const CellNumber c : ShownCells()) {
    if (cells_[c].LeftToCopy()) return true;
  }
  return false;
}

}  // namespace tovrex
