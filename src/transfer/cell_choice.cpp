// The picture cells: choices and the free-space test.
#include <algorithm>

#include "transfer/copy_session.h"
#include "transfer/space_need.h"

namespace tovrex {

void CopySession::SetCellColour(int cell, CellColour colour) {
  if (cells_[cell].colour == colour) return;
  cells_[cell].colour = colour;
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
                 setup_.exif && settings_.JpegOutput != 0);
  if (setup_.manifest) need.WithManifest(ManifestBytes(OutputFolder()));
  for (int i = 1; i <= kCellCount && cells_[i].shown; ++i) {
    const Cell& cell = cells_[i];
    if (cell.pending && cell.colour != CellColour::Grey) {
      total += pictures_.PictureFileSize[i] + perPicture;
      // Every file still to be written, both of a picture kept in both formats.
      bool jpeg = false;
      bool camera = false;
      FilesToWrite(i, jpeg, camera);
      need.Add(pictures_.PictureFileSize[i], pictures_.PictureInfoText[i], jpeg, camera);
    }
    // Only a known shortage marks a cell; an unknown free space lets the
    // copy go ahead, and a full disk is still caught while writing.
    if (free && need.Bytes() + kFreeSpaceMargin > free->freeBytes) {
      if (cell.colour == CellColour::Cyan) SetCellColour(i, CellColour::Red);
      observer_.BeyondFreeSpace(i);
    } else if (cell.colour == CellColour::Red) {
      SetCellColour(i, CellColour::Cyan);
    }
    if (!PumpEvents()) return;
  }
  totalCopySize_ = total;
  observer_.TotalChanged(total);
}

bool CopySession::SetChoice(int cell, CellColour colour) {
  if (Closed() || Busy() || cell < 1 || cell > kCellCount || !cells_[cell].shown) return false;
  const auto command = Nest(commandDepth_);
  SetCellColour(cell, colour);
  UpdateCopyTotals();
  return true;
}

bool CopySession::Toggle(int cell) {
  const CellColour now = CellAt(cell).colour;
  return SetChoice(cell, now == CellColour::Grey ? CellColour::Cyan : CellColour::Grey);
}

bool CopySession::Choose(int cell) {
  // A cell over the free space stays so; the totals decide.
  const CellColour now = CellAt(cell).colour;
  return SetChoice(cell, now == CellColour::Red ? CellColour::Red : CellColour::Cyan);
}

bool CopySession::Release(int cell) { return SetChoice(cell, CellColour::Grey); }

bool CopySession::ChooseAll() {
  // During a run the choice must not change what the run copies.
  if (Closed() || Busy()) return false;
  const auto command = Nest(commandDepth_);
  for (int i = 1; i <= kCellCount && cells_[i].shown; ++i) {
    // Pictures already copied keep their state, and so do those the folder
    // holds already: each can be chosen by itself to copy it again.
    if (cells_[i].LeftToCopy()) SetCellColour(i, CellColour::Cyan);
    if (!PumpEvents()) return true;
  }
  UpdateCopyTotals();
  return true;
}

bool CopySession::ReleaseAll() {
  if (Closed() || Busy()) return false;
  const auto command = Nest(commandDepth_);
  for (int i = 1; i <= kCellCount && cells_[i].shown; ++i) {
    SetCellColour(i, CellColour::Grey);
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
  if (!Busy() && listingResult_ == ResultOk && state_ != SessionState::New &&
      state_ != SessionState::WaitingToRun && OutputFolder() != inventoryFolder_) {
    TakeInventory();
  }
  ComputeCopyTotals();
}

bool CopySession::AnyPicturePending() const {
  for (int i = 1; i <= kCellCount && cells_[i].shown; ++i) {
    if (cells_[i].LeftToCopy()) return true;
  }
  return false;
}

}  // namespace tovrex
