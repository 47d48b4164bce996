#pragma once
// The transfer window frmJusin without its drawing: it takes the window's
// events (clicks, the timer, activation), gives the copy session its
// commands, and turns the session's events into the captions, colours,
// visibility, focus and messages of the window, through TransferView. The Qt
// window draws and forwards; the rules of behaviour are the session's.
//
// Everything runs on one thread; while the session lets events run, the
// window's handlers re-enter this adapter. Once the window is unloaded every
// handler returns at once.

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "camera/picture_table.h"
#include "common/message_box.h"
#include "common/settings.h"
#include "link/camera_link.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "transfer/copy_session.h"
#include "transfer/folder_use.h"
#include "transfer/observer_fanout.h"
#include "transfer/request_paced_events.h"
#include "ui/transfer/transfer_view.h"

namespace tovrex {

class TransferWindowAdapter final : private SessionObserver, private EventPump {
 public:
  // `link` (its port open), `pictures`, `settings`, `view`, `messages` and
  // `clock` must outlive the adapter; so must `listener`, which hears the
  // session's events after the adapter, and `ahead`, which hears them before
  // it (before a finish message waits for the user); either may be null.
  TransferWindowAdapter(CameraLink& link, PictureTable& pictures, Settings& settings,
                        SessionSetup setup, TransferView& view, MessageSink& messages, Clock& clock,
                        SessionObserver* listener = nullptr, SessionObserver* ahead = nullptr);
  TransferWindowAdapter(const TransferWindowAdapter&) = delete;
  TransferWindowAdapter& operator=(const TransferWindowAdapter&) = delete;

  // Events of the window.
  void Load();
  void TimerTick();
  void StartCopyClicked();
  void CancelClicked();
  void CellClicked(CellNumber cell);
  void SelectAllClicked();
  void ReleaseAllClicked();
  void FolderLabelClicked();  // lblDirc or lblFileDir
  void Activated();

  const CopySession& Session() const { return session_; }
  const Cell& CellAt(CellNumber cell) const { return session_.CellAt(cell); }
  bool TransferBusy() const { return session_.Busy(); }
  std::int64_t TotalCopySize() const { return session_.TotalCopySize(); }
  const std::optional<FreeSpace>& FreeDiskSpace() const { return session_.FreeDiskSpace(); }
  std::chrono::seconds DataTimeout() const { return session_.DataTimeout(); }
  const std::string& OutputFileName() const { return session_.OutputFileName(); }
  const PictureTable& Pictures() const { return session_.Pictures(); }
  const Error& ListingResult() const { return session_.ListingResult(); }
  const Error& LastRunResult() const { return session_.LastRunResult(); }
  // The window has been unloaded; the adapter does nothing more.
  bool Closed() const { return unloaded_; }
  // A handler of this adapter or a command of its session is running
  // (further up the call stack).
  bool InHandler() const { return handlerDepth_ > 0 || session_.InCommand(); }

 private:
  // SessionObserver
  void ListingStarted() override { missingPictures_.clear(); }
  void PictureMissing(int pictureNumber) override { missingPictures_.push_back(pictureNumber); }
  void ListingEnded(const Error& result) override;
  void CellChanged(CellNumber cell, const Cell& state) override;
  void FreeSpaceRead(const std::optional<FreeSpace>& free) override;
  void BeyondFreeSpace(CellNumber cell) override;
  void TotalChanged(std::int64_t totalBytes) override;
  void RunStarted(const RunPlan& plan) override;
  void PictureStarted(CellNumber cell) override;
  void OutputNamed(CellNumber cell, const std::string& file) override;
  void BytesDone(CellNumber cell, std::int64_t received, std::int32_t expected) override;
  void PictureSkipped(CellNumber cell, SkipReason reason) override;
  void RunEnded(const RunSummary& summary) override;
  void SessionClosed() override;
  void WaitingForCamera(const std::string& device, std::chrono::seconds left) override;
  void CameraBack(const std::string& device) override;
  void RunResumed(std::optional<CellNumber> cell) override;
  void ResumeRefused(ResumeRefusal why) override;
  // EventPump of the session's scans over the cells.
  void ProcessEvents() override { view_.ProcessEvents(); }

  void LoadSteps();
  void LayoutTransferWindow();
  void ApplyTransferCaptions();
  void ShowPictureInfo(CellNumber cell);
  // lblFileDir: the folder of the run under way, otherwise OutputFolder.
  void ShowOutputFolder();
  void ShowStartButtonByTotal();
  // fraSpace, lblSpace and lblTotSize from the free space and total shown last.
  void ShowSpaceFrame();
  // The output folder cannot take pictures: its message has been shown.
  bool FolderRefused();
  void SetVisible(Control control, bool visible) { view_.SetVisible({control}, visible); }
  void ShowMessage(const std::string& text, MessageIcon icon);
  void Unload();

  Settings& settings_;
  TransferView& view_;
  MessageSink& messages_;
  ObserverFanout observers_;
  RequestPacedEvents paced_;  // the session's events and boxes, paced by the line
  CopySession session_;
  std::string fileDirCaption_;
  std::vector<int> missingPictures_;  // of the listing under way
  std::optional<FreeSpace> freeShown_;
  std::int64_t totalShown_ = 0;
  std::optional<FolderProblem> folderProblem_;  // of the folder whose free space is shown
  bool loaded_ = false;
  bool unloaded_ = false;
  int handlerDepth_ = 0;
};

// The failure number of an unexpected failure while the window loads: the
// file-error number of a system error, 7 for exhausted memory, 5 otherwise.
int LoadFailureNumber(std::exception_ptr failure);

// " 75NE07K.JPG ": the file being written, as lblOutFile shows it.
std::string OutputFileCaption(const std::string& file);
// "57%": the progress of a picture as lblStatus shows it; empty when the
// expected size is 0 (the caption then stays as it was).
std::string StatusCaption(std::int64_t received, std::int32_t expected);

// How a cell in `state` is drawn: its colour, and filled with it unless its
// picture was copied in this window.
CellColour ColourOf(const Cell& cell);

}  // namespace tovrex
