// The picture cells: listing, selection, the free-space test and the
// information frame.
#include <algorithm>
#include <limits>

#include "common/texts.h"
#include "transfer/picture_info.h"
#include "transfer/space_need.h"
#include "transfer/transfer_model.h"

namespace tovrex {

void TransferModel::LayoutTransferWindow() {
  view_.LayoutWindow(setup_.copyMode);
  // Every control as the window creates it.
  for (const Control c :
       {Control::lblDirc, Control::lblFileDir, Control::fraCyber, Control::cmdCancel}) {
    SetVisible(c, true);
  }
  // These appear later, when they have something to show: fraSpace with the first totals, fraInfo
  // with a picture's values, cmdStartCopy once the total is above 0.
  for (const Control c :
       {Control::cmdCancelAll, Control::cmdSelectAll, Control::lblOutFile, Control::lblStatus,
        Control::fraInfo, Control::fraSpace, Control::cmdStartCopy}) {
    SetVisible(c, false);
  }
  view_.SetTimerEnabled(false);
  // Cells count from 1, as the captions do. The reset drops the colour and shown flag of an
  // earlier listing, so the loops that stop at the first cell not shown find none until
  // PictureFound runs.
  for (int k = 1; k <= kCellCount; ++k) {
    cells_[k] = Cell{};
    view_.SetCaption({Control::lblP, k}, std::to_string(k));
    view_.SetVisible({Control::lblP, k}, false);
    DrawCell(k);
  }
  fileDirCaption_ = settings_.OutputFolder;
  view_.SetCaption({Control::lblFileDir}, fileDirCaption_);
}

void TransferModel::ApplyTransferCaptions() {
  const Language l = LanguageOf(settings_.UiLanguage);
  const auto caption = [&](ControlRef c, TextId id) { view_.SetCaption(c, Text(id, l)); };
  caption({Control::Window}, TextId::TransferTitle);
  caption({Control::lblDirc}, TextId::TransferLblDirc);
  caption({Control::fraCyber}, TextId::fraCyber);
  caption({Control::fraSpace}, TextId::TransferFraSpace);
  caption({Control::cmdCancel}, TextId::cmdCancel);
  caption({Control::cmdStartCopy}, TextId::cmdStartCopy);
  const TextId headings[] = {TextId::lblC0,        TextId::lblC1, TextId::lblC2Heading,
                             TextId::lblC3Heading, TextId::lblC4, TextId::lblC5};
  for (int j = 0; j < 6; ++j) caption({Control::lblC, j}, headings[j]);
  caption({Control::lblC2}, TextId::lblFree);
  caption({Control::lblC3}, TextId::lblTotSize);
  caption({Control::cmdSelectAll}, TextId::cmdSelectAll);
  caption({Control::cmdCancelAll}, TextId::cmdCancelAll);
}

void TransferModel::ListingStarted() { totalCopySize_ = 0; }

// Shows the cell of a listed picture; a number outside 1 to kCellCount is dropped, as it would
// index past the cells. The totals are left alone here and need a later UpdateCopyTotals.
void TransferModel::PictureFound(int cell, int /*pictureNumber*/) {
  if (cell < 1 || cell > kCellCount) return;
  // In copy mode 0 a picture starts out chosen; in another mode it starts grey and waits for a
  // click.
  const bool selected = setup_.copyMode == 0;
  cells_[cell].shown = true;
  cells_[cell].colour = selected ? CellColour::Cyan : CellColour::Grey;
  view_.SetVisible({Control::lblP, cell}, true);
  DrawCell(cell);
}

void TransferModel::DrawCell(int cell) {
  view_.SetCellLook(cell, cells_[cell].colour, cells_[cell].pending);
}

// Changes and redraws a cell, but not when it has the colour already, so the repeated passes of
// UpdateCopyTotals cause no needless drawing.
void TransferModel::SetCellColour(int cell, CellColour colour) {
  if (cells_[cell].colour == colour) return;
  cells_[cell].colour = colour;
  DrawCell(cell);
}

// Walks the cells in order, adding up the chosen ones and testing the running need against the
// free space. Say 250 KB are free beyond the margin and three chosen pictures need 100 KB each:
// the need grows 100, 200, 300, and the third cell turns red. Once the first is released the need
// is 0, 100, 200, and the third turns cyan again. Events run between cells, so callers must look
// at closed_ afterwards.
void TransferModel::UpdateCopyTotals() {
  if (closed_) return;
  HandlerScope scope(*this);
  SetVisible(Control::fraSpace, true);
  const std::optional<FreeSpace> free = setup_.freeSpace(settings_.OutputFolder);
  freeDiskSpace_ = free;
  view_.SetCaption({Control::lblSpace},
                   free ? std::to_string(free->freeBytes)
                        : Text(TextId::FreeSpaceUnknown, LanguageOf(settings_.UiLanguage)));
  // The sum is this call's own: a nested call (a click while this one lets
  // events run) computes its own from scratch, and the one finishing last
  // sets the total. The total shown counts the bytes to copy; the test
  // against the free space counts what the file system will really take.
  std::int64_t total = 0;
  const std::int64_t perPicture = setup_.htmlOutput ? kHtmlBytesPerPicture : 0;
  // The block size of 1 merely fills the argument when the free space is unknown; the need is not
  // tested then.
  SpaceNeed need(setup_.htmlOutput, free ? free->blockSize : 1,
                 setup_.htmlOutput ? IndexPageBytes(settings_.OutputFolder) : 0);
  // Listed cells are taken to be contiguous from 1, so the first one not shown ends the walk.
  for (int i = 1; i <= kCellCount && cells_[i].shown; ++i) {
    Cell& cell = cells_[i];
    // Red cells count as chosen here. Were they left out, the need would drop below the limit and
    // the next pass would turn them cyan although nothing had been released.
    if (cell.pending && cell.colour != CellColour::Grey) {
      total += pictures_.PictureFileSize[i] + perPicture;
      need.Add(pictures_.PictureFileSize[i], pictures_.PictureInfoText[i]);
    }
    // Only a known shortage marks a cell; an unknown free space lets the
    // copy go ahead, and a full disk is still caught while writing.
    if (free && need.Bytes() + kFreeSpaceMargin > free->freeBytes) {
      if (cell.colour == CellColour::Cyan) SetCellColour(i, CellColour::Red);
      view_.Beep();
    } else if (cell.colour == CellColour::Red) {
      SetCellColour(i, CellColour::Cyan);
    }
    // Leaving here keeps the previous total and its caption; a partial sum is not stored.
    if (!PumpEvents()) return;
  }
  // The sum is kept in 64 bits and capped on storing: 3000000000 bytes become 2147483647 rather
  // than a negative number, which would hide the start button.
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  totalCopySize_ = static_cast<std::int32_t>(std::min(total, kMax));
  view_.SetCaption({Control::lblTotSize}, std::to_string(totalCopySize_));
}

void TransferModel::ShowPictureInfo(int cell) {
  if (closed_ || cell < 1 || cell > kCellCount) return;
  SetVisible(Control::fraInfo, true);
  const auto values = PictureInfoValues(pictures_, cell);
  for (int j = 0; j < 6; ++j) view_.SetCaption({Control::lblInfo, j}, values[j]);
  view_.SetCaption({Control::fraInfo}, "#" + std::to_string(cell));
}

// Focus moves along with the button, so that it does not stay on a control that has just been
// hidden.
void TransferModel::ShowStartButtonByTotal() {
  if (totalCopySize_ > 0) {
    SetVisible(Control::cmdStartCopy, true);
    view_.SetFocus({Control::cmdStartCopy});
  } else {
    SetVisible(Control::cmdStartCopy, false);
    view_.SetFocus({Control::cmdCancel});
  }
}

// Turns the choice of one cell round, then brings the start button and the information frame into
// line with the new total. Clicks during a run are ignored, since they would change what it
// copies.
void TransferModel::CellClicked(int cell) {
  if (closed_ || transferBusy_ || cell < 1 || cell > kCellCount || !cells_[cell].shown) return;
  HandlerScope scope(*this);
  // Red is a chosen state, so a click on a red cell releases it just as on a cyan one.
  SetCellColour(cell,
                cells_[cell].colour == CellColour::Grey ? CellColour::Cyan : CellColour::Grey);
  UpdateCopyTotals();
  // The totals let events run, and one of them may have closed the window.
  if (closed_) return;
  if (totalCopySize_ > 0) {
    SetVisible(Control::cmdStartCopy, true);
    ShowPictureInfo(cell);
    view_.SetFocus({Control::cmdStartCopy});
  } else {
    SetVisible(Control::cmdStartCopy, false);
    view_.SetFocus({Control::cmdCancel});
    SetVisible(Control::fraInfo, false);
  }
}

void TransferModel::SelectAllClicked() {
  // The selection buttons are hidden during a run; a click still forwarded
  // then must not change what the run copies.
  if (closed_ || transferBusy_) return;
  HandlerScope scope(*this);
  for (int i = 1; i <= kCellCount && cells_[i].shown; ++i) {
    // Pictures no longer pending keep their colour. A red cell turns cyan for the moment, and
    // UpdateCopyTotals marks it red again if the space is still short.
    if (cells_[i].pending) SetCellColour(i, CellColour::Cyan);
    if (!PumpEvents()) return;
  }
  UpdateCopyTotals();
  if (closed_) return;
  ShowStartButtonByTotal();
}

void TransferModel::ReleaseAllClicked() {
  if (closed_ || transferBusy_) return;
  HandlerScope scope(*this);
  for (int i = 1; i <= kCellCount && cells_[i].shown; ++i) {
    SetCellColour(i, CellColour::Grey);
    if (!PumpEvents()) return;
  }
  UpdateCopyTotals();
  if (closed_) return;
  ShowStartButtonByTotal();
}

void TransferModel::FolderLabelClicked() {
  if (closed_ || transferBusy_) return;
  HandlerScope scope(*this);
  // The setting is put back to the folder on the label before the window opens. The totals that
  // follow use whatever folder the setting holds by then, as the free space depends on it.
  settings_.OutputFolder = fileDirCaption_;
  view_.OpenFolderWindow();
  UpdateCopyTotals();
}

void TransferModel::Activated() {
  if (closed_) return;
  HandlerScope scope(*this);
  view_.HideMainWindow();
  // The label is refreshed from the setting here, which brings in a folder picked since the window
  // was last active.
  fileDirCaption_ = settings_.OutputFolder;
  view_.SetCaption({Control::lblFileDir}, fileDirCaption_);
  UpdateCopyTotals();
}

}  // namespace tovrex
