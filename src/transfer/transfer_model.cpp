#include "transfer/transfer_model.h"

#include <new>
#include <system_error>

#include "camera/session.h"
#include "common/file_errors.h"
#include "common/texts.h"
#include "platform/free_space.h"

namespace tovrex {
namespace {

// Failure numbers of unexpected failures that carry none of their own.
constexpr int kFailUnexpected = 5;
constexpr int kFailOutOfMemory = 7;

}  // namespace

int LoadFailureNumber(std::exception_ptr failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return kFailOutOfMemory;
  } catch (const std::system_error& e) {
    if (e.code().category() == std::generic_category() ||
        e.code().category() == std::system_category()) {
      return FailureNumberFromErrno(e.code().value());
    }
    return kFailUnexpected;
  } catch (...) {
    return kFailUnexpected;
  }
  return kFailUnexpected;
}

TransferModel::TransferModel(CameraLink& link, PictureTable& pictures, Settings& settings,
                             TransferSetup setup, TransferView& view, MessageSink& messages,
                             Clock& clock)
    : link_(link),
      pictures_(pictures),
      settings_(settings),
      setup_(std::move(setup)),
      view_(view),
      messages_(messages),
      clock_(clock) {
  if (!setup_.freeSpace) {
    const std::string fallback = setup_.programFolder;
    setup_.freeSpace = [fallback](const std::string& folder) {
      return DriveFreeSpace(folder, fallback);
    };
  }
}

const Cell& TransferModel::CellAt(int cell) const {
  static const Cell kNone{};
  return cell >= 1 && cell <= kCellCount ? cells_[cell] : kNone;
}

// ---- Load step and the full-copy timer

void TransferModel::Load() {
  if (loaded_ || closed_) return;
  HandlerScope scope(*this);
  loaded_ = true;
  try {
    LoadSteps();
  } catch (...) {
    const int number = LoadFailureNumber(std::current_exception());
    MessageRequest box;
    box.text = FormLoadErrorMessage(number);
    box.title = Text(TextId::DefaultTitle, LanguageOf(settings_.UiLanguage));
    box.icon = MessageIcon::Stop;
    messages_.Show(box);
    view_.EndProgram();
  }
}

void TransferModel::LoadSteps() {
  link_.ClearCancel();
  dataTimeout_ = kListingTimeout;
  LayoutTransferWindow();
  ApplyTransferCaptions();
  transferBusy_ = true;
  if (setup_.copyMode == 0) {
    view_.SetTimerEnabled(true);
  } else {
    view_.ShowWindow();
    const ResultCode r = RunListing();
    if (r == ResultOk) {
      SetVisible(Control::cmdSelectAll, true);
      SetVisible(Control::cmdCancelAll, true);
    } else {
      // A listing that failed while loading never opened a file of its own
      // that matters: Disconnect alone ends the session.
      transferBusy_ = false;
      EndSessionAndClose(false);
      return;
    }
  }
  // A cancel pressed after the listing's last command has nothing left to stop.
  link_.ClearCancel();
  transferBusy_ = false;
}

void TransferModel::TimerTick() {
  if (closed_ || timerRun_ || !loaded_) return;
  HandlerScope scope(*this);
  timerRun_ = true;
  transferBusy_ = true;
  view_.SetTimerEnabled(false);
  if (RunListing() == ResultOk) {
    CopySelectedPictures();
    // The whole tick is one run: the cancel button must not end the session
    // underneath it while the run's last steps are still to come.
    transferBusy_ = true;
    if (!closed_ && !AnyPicturePending() && !closed_) {
      ShowMessage(Text(TextId::FinishedAll, LanguageOf(settings_.UiLanguage)),
                  MessageIcon::Information);
    }
  }
  if (closed_) return;
  EndSessionAndClose(true);
}

// ---- Start and cancel buttons

void TransferModel::StartCopyClicked() {
  // The button is hidden during a run; a click that still arrives is ignored.
  if (closed_ || transferBusy_ || startRunning_ || endingSession_ || !loaded_) return;
  HandlerScope scope(*this);
  startRunning_ = true;
  struct Ended {
    bool& running;
    ~Ended() { running = false; }
  } ended{startRunning_};
  SetVisible(Control::cmdCancelAll, false);
  SetVisible(Control::cmdSelectAll, false);
  SetVisible(Control::cmdStartCopy, false);
  const ResultCode r = CopySelectedPictures();
  if (closed_) return;
  view_.Beep();
  const bool pending = AnyPicturePending();
  if (closed_) return;
  const Language language = LanguageOf(settings_.UiLanguage);
  if (pending) {
    if (r == ResultOk) {
      view_.SetCaption({Control::cmdCancel}, Text(TextId::cmdCancelExit, language));
      ShowMessage(Text(TextId::FinishedSelection, language), MessageIcon::Information);
      if (closed_) return;
    } else {
      SendSessionEnd(EndSessionCloseFile);
      if (closed_) return;
      SetVisible(Control::cmdStartCopy, true);
      SetVisible(Control::lblOutFile, false);
      SetVisible(Control::lblStatus, false);
    }
    SetVisible(Control::cmdCancelAll, true);
    SetVisible(Control::cmdSelectAll, true);
  } else {
    // Everything is copied: the session ends, and the window closes once the
    // message has been acknowledged. The cancel button has nothing left to do.
    transferBusy_ = true;
    SendSessionEnd(EndSessionCloseAndDisconnect);
    ClosePort();
    ShowMessage(Text(TextId::FinishedAll, language), MessageIcon::Information);
    Unload();
  }
}

void TransferModel::CancelClicked() {
  // While the session is being ended the button has nothing left to do.
  if (closed_ || endingSession_) return;
  if (transferBusy_) {
    link_.RequestCancel();
    return;
  }
  HandlerScope scope(*this);
  // Failures while ending the session are ignored: the window closes anyway.
  try {
    SendSessionEnd(EndSessionDisconnect);
  } catch (...) {
    endingSession_ = false;
  }
  try {
    ClosePort();
  } catch (...) {
  }
  Unload();
}

// ---- Ends of the camera session

void TransferModel::EndSessionAndClose(bool closeFileFirst) {
  SendSessionEnd(closeFileFirst ? EndSessionCloseAndDisconnect : EndSessionDisconnect);
  ClosePort();
  Unload();
}

void TransferModel::SendSessionEnd(void (*end)(CameraLink&)) {
  // The end commands must reach the camera even when a cancel was pressed
  // after the run's last command, and no click may send a command of its own
  // while they wait for their replies.
  link_.ClearCancel();
  endingSession_ = true;
  end(link_);
  endingSession_ = false;
}

void TransferModel::ClosePort() {
  if (link_.Port().IsOpen()) link_.Port().Close();
}

void TransferModel::Unload() {
  if (closed_) return;
  closed_ = true;
  transferBusy_ = false;
  view_.SetTimerEnabled(false);
  view_.CloseWindow();
  view_.ShowMainWindow();
}

void TransferModel::ShowMessage(const std::string& text, MessageIcon icon) {
  MessageRequest box;
  box.text = text;
  box.title = Text(TextId::DefaultTitle, LanguageOf(settings_.UiLanguage));
  box.icon = icon;
  messages_.Show(box);
}

bool TransferModel::PumpEvents() {
  view_.ProcessEvents();
  return !closed_;
}

}  // namespace tovrex
