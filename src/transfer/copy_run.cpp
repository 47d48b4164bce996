// The listing and the copy loop, and what a download shows in the window.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "camera/listing.h"
#include "common/texts.h"
#include "photoindex/index_page.h"
#include "pictures/download.h"
#include "pictures/folder_recovery.h"
#include "transfer/transfer_model.h"

namespace tovrex {

ResultCode TransferModel::RunListing() {
  ListingContext context{link_, pictures_, dataTimeout_, settings_.UiLanguage, messages_, *this};
  listingResult_ = FetchPictureList(context);
  return listingResult_;
}

ResultCode TransferModel::CopySelectedPictures() {
  if (closed_) return ResultOk;
  HandlerScope scope(*this);
  transferBusy_ = true;
  view_.SetCaption({Control::cmdCancel},
                   Text(TextId::cmdCancelStop, LanguageOf(settings_.UiLanguage)));
  UpdateCopyTotals();
  RecoverOutputFolder(settings_.OutputFolder, messages_);
  ResultCode r = ResultOk;
  for (int i = 1; i <= kCellCount && !closed_; ++i) {
    const Cell& cell = cells_[i];
    if (cell.shown && cell.colour == CellColour::Cyan) {
      ShowPictureInfo(i);
      SetVisible(Control::lblOutFile, true);
      SetVisible(Control::lblStatus, true);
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
      if (r != ResultOk) break;
      UpdateCopyTotals();
    } else {
      if (cell.shown && cell.colour == CellColour::Red) view_.PictureSkipped(i);
      SetVisible(Control::fraInfo, false);
      SetVisible(Control::lblOutFile, false);
      SetVisible(Control::lblStatus, false);
    }
  }
  if (setup_.htmlOutput) AddIndexSeparator(settings_.OutputFolder, clock_, messages_);
  // A cancel pressed after the run's last command has nothing left to stop;
  // it must not end the next run before it starts.
  link_.ClearCancel();
  lastRunResult_ = r;
  transferBusy_ = false;
  return r;
}

bool TransferModel::AnyPicturePending() {
  HandlerScope scope(*this);
  for (int i = 1; i <= kCellCount && cells_[i].shown; ++i) {
    if (cells_[i].pending) return true;
    if (!PumpEvents()) return false;
  }
  return false;
}

void TransferModel::OutputNamed(int /*cell*/, const std::string& file) {
  std::string caption = file;
  std::transform(caption.begin(), caption.end(), caption.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  view_.SetCaption({Control::lblOutFile}, " " + caption + " ");
}

void TransferModel::BytesDone(int cell, std::int64_t received, std::int32_t expected) {
  if (expected != 0) {
    const double percent = static_cast<double>(received) / expected * 100;
    view_.SetCaption({Control::lblStatus},
                     std::to_string(static_cast<long long>(std::floor(percent))) + "%");
  }
  view_.DownloadProgress(cell, received, expected);
}

void TransferModel::PictureSaved(const SavedPicture& saved) {
  const int cell = saved.cell;
  cells_[cell].pending = false;
  cells_[cell].colour = CellColour::Grey;
  DrawCell(cell);
}

}  // namespace tovrex
