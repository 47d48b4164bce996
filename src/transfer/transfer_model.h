#pragma once
// The transfer window without its drawing: the picture cells, selection, the
// free-space test, the information frame, the load step, the full-copy and
// selective runs and every end of the camera session. The window (or the
// command-line front end) forwards its events to the public handlers and
// draws what the model asks through TransferView.
//
// Everything runs on one thread. Camera exchanges and the cell scans let the
// user interface process events, so handlers re-enter one another: while
// TransferBusy is set, clicks on cells and folder labels are ignored and the
// cancel button only requests a cancel; once the window is unloaded every
// handler returns at once.

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "camera/listing.h"
#include "common/message_box.h"
#include "common/picture_table.h"
#include "common/result_codes.h"
#include "common/settings.h"
#include "link/camera_link.h"
#include "pictures/download.h"
#include "platform/clock.h"
#include "platform/free_space.h"
#include "transfer/cell.h"
#include "transfer/transfer_view.h"

namespace tovrex {

struct TransferSetup {
  int copyMode = 0;           // 0 full copy, 1 selective copy
  bool htmlOutput = false;    // chkHTML both enabled and ticked
  std::string programFolder;  // free space counts here when the output folder is gone
  // Free space of the file system of a folder (nothing when it cannot be
  // learned); DriveFreeSpace when empty.
  std::function<std::optional<FreeSpace>(const std::string& folder)> freeSpace;
};

// Reply time-out of the listing, set whenever the window loads.
inline constexpr int kListingTimeout = 15;
// Free bytes that must remain beside the pictures to copy.
inline constexpr std::int32_t kFreeSpaceMargin = 400;
// Bytes of the picture page and the index entry of one picture, as the total
// to copy counts them.
inline constexpr std::int32_t kHtmlBytesPerPicture = 410;

class TransferModel : private ListingObserver, private DownloadObserver {
 public:
  // `link`, `pictures`, `settings`, `view`, `messages` and `clock` must
  // outlive the model. The port of `link` is open; the model closes it.
  TransferModel(CameraLink& link, PictureTable& pictures, Settings& settings, TransferSetup setup,
                TransferView& view, MessageSink& messages, Clock& clock);
  TransferModel(const TransferModel&) = delete;
  TransferModel& operator=(const TransferModel&) = delete;

  // Events of the window.
  void Load();
  void TimerTick();
  void StartCopyClicked();
  void CancelClicked();
  void CellClicked(int cell);
  void SelectAllClicked();
  void ReleaseAllClicked();
  void FolderLabelClicked();  // lblDirc or lblFileDir
  void Activated();

  // Routines the handlers share.
  void UpdateCopyTotals();
  void ShowPictureInfo(int cell);
  ResultCode CopySelectedPictures();
  bool AnyPicturePending();

  const Cell& CellAt(int cell) const;
  int CopyMode() const { return setup_.copyMode; }
  bool HtmlOutput() const { return setup_.htmlOutput; }
  bool TransferBusy() const { return transferBusy_; }
  int DataTimeout() const { return dataTimeout_; }
  std::int32_t TotalCopySize() const { return totalCopySize_; }
  // Free space of the output folder at the last totals; nothing when unknown.
  const std::optional<FreeSpace>& FreeDiskSpace() const { return freeDiskSpace_; }
  const std::string& OutputFileName() const { return outputFileName_; }
  const PictureTable& Pictures() const { return pictures_; }
  // Result of the listing (0 until it failed) and of the last copy run.
  ResultCode ListingResult() const { return listingResult_; }
  ResultCode LastRunResult() const { return lastRunResult_; }
  // The window has been unloaded; the model does nothing more.
  bool Closed() const { return closed_; }
  // A handler of this model is running (further up the call stack).
  bool InHandler() const { return handlerDepth_ > 0; }

 private:
  // Counts the handlers on the call stack, so that the window can tell when
  // it may destroy the model.
  class HandlerScope {
   public:
    explicit HandlerScope(TransferModel& m) : m_(m) { ++m_.handlerDepth_; }
    ~HandlerScope() { --m_.handlerDepth_; }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

   private:
    TransferModel& m_;
  };

  // ListingObserver
  void ListingStarted() override;
  void PictureFound(int cell, int pictureNumber) override;
  void PictureMissing(int pictureNumber) override { view_.PictureMissing(pictureNumber); }
  // DownloadObserver
  void OutputNamed(int cell, const std::string& file) override;
  void BytesDone(int cell, std::int64_t received, std::int32_t expected) override;
  void PictureSaved(const SavedPicture& saved) override;

  void LoadSteps();
  void LayoutTransferWindow();
  void ApplyTransferCaptions();
  ResultCode RunListing();
  void SetCellColour(int cell, CellColour colour);
  void DrawCell(int cell);
  void ShowStartButtonByTotal();
  void SetVisible(Control control, bool visible) { view_.SetVisible({control}, visible); }
  void ShowMessage(const std::string& text, MessageIcon icon);
  // The ends of a camera session: the commands, then the port closed and the
  // window unloaded.
  void EndSessionAndClose(bool closeFileFirst);
  // Sends one of the session ends of camera/session.h.
  void SendSessionEnd(void (*end)(CameraLink&));
  void ClosePort();
  void Unload();
  // Events once per cell; false when the window went away meanwhile.
  bool PumpEvents();

  CameraLink& link_;
  PictureTable& pictures_;
  Settings& settings_;
  TransferSetup setup_;
  TransferView& view_;
  MessageSink& messages_;
  Clock& clock_;

  std::array<Cell, kCellCount + 1> cells_{};
  bool transferBusy_ = false;
  int dataTimeout_ = kListingTimeout;
  std::int32_t totalCopySize_ = 0;
  std::optional<FreeSpace> freeDiskSpace_;
  std::string outputFileName_;
  std::string fileDirCaption_;
  ResultCode listingResult_ = ResultOk;
  ResultCode lastRunResult_ = ResultOk;
  bool loaded_ = false;
  bool timerRun_ = false;
  bool startRunning_ = false;
  bool endingSession_ = false;
  bool closed_ = false;
  int handlerDepth_ = 0;
};

// The failure number of an unexpected failure while the window loads: the
// file-error number of a system error, 7 for exhausted memory, 5 otherwise.
int LoadFailureNumber(std::exception_ptr failure);

}  // namespace tovrex
