#pragma once
// The transfer window of tovrex-cli: the transfer model drives it like the
// window of the GUI, and it prints what a user needs to follow a copy on a
// console: the picture being copied, a progress bar (only on a terminal,
// plain lines otherwise), the free-space check, skipped pictures and the
// counts of the closing summary.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "cli/console.h"
#include "common/message_box.h"
#include "common/texts.h"
#include "platform/event_pump.h"
#include "transfer/transfer_model.h"
#include "transfer/transfer_view.h"

namespace tovrex::cli {

class TransferConsole final : public TransferView {
 public:
  TransferConsole(EventPump& pump, Language language, std::FILE* out = stdout);

  // The model this console shows; set once it exists.
  void Attach(const TransferModel& model) { model_ = &model; }
  // Ends a progress line still being redrawn, before other output.
  void EndProgressLine();

  int Copied() const { return copied_; }
  std::int64_t CopiedBytes() const { return copiedBytes_; }
  const std::set<int>& SkippedForSpace() const { return skippedForSpace_; }

  // TransferView
  void LayoutWindow(int) override {}
  void ShowWindow() override {}
  void SetVisible(ControlRef, bool) override {}
  void SetCaption(ControlRef control, const std::string& caption) override;
  void SetCellLook(int cell, CellColour colour, bool filled) override;
  void SetFocus(ControlRef) override {}
  void Beep() override {}
  void SetTimerEnabled(bool) override {}
  void OpenFolderWindow() override {}
  void HideMainWindow() override {}
  void ShowMainWindow() override {}
  void CloseWindow() override {}
  void EndProgram() override;
  void ProcessEvents() override { pump_.ProcessEvents(); }
  void DownloadProgress(int cell, std::int64_t received, std::int32_t expected) override;
  void PictureSkipped(int cell) override;
  void PictureMissing(int pictureNumber) override;

 private:
  void Announce(int cell);

  EventPump& pump_;
  const Language language_;
  std::FILE* out_;
  const bool terminal_;
  const TransferModel* model_ = nullptr;

  int infoCell_ = 0;         // the cell of the information frame
  bool announced_ = false;   // the current attempt has its "Copying" line
  bool lineOpen_ = false;    // a progress line waits for its end
  bool runStarted_ = false;  // a copy run is under way
  bool spaceShown_ = false;  // the free-space line of this run is out
  std::string freeCaption_;
  std::chrono::steady_clock::time_point attemptStart_;
  int copied_ = 0;
  std::int64_t copiedBytes_ = 0;
  std::set<int> skippedForSpace_;
  std::set<int> counted_;
};

// Message boxes on standard error, after the progress line has been ended.
class TransferMessages final : public MessageSink {
 public:
  explicit TransferMessages(TransferConsole& console) : console_(console) {}
  MessageAnswer Show(const MessageRequest& request) override {
    console_.EndProgressLine();
    return inner_.Show(request);
  }

 private:
  TransferConsole& console_;
  ConsoleMessages inner_;
};

}  // namespace tovrex::cli
