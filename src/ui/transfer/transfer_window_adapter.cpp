/*
 * Carries the transfer window's events to the copy session and turns what the session reports into
 * captions, visibility, tips, focus and message boxes on the view. Load lays the window out and
 * opens the session; after that a click or the timer becomes a session command, and the observer
 * methods may answer while that command is still running. Commands and message boxes can let
 * events run, so handlers re-enter and the window may be gone when a call returns. That is why
 * unloaded_ is tested again after many calls; only Unload sets it.
 */
#include "ui/transfer/transfer_window_adapter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <new>
#include <system_error>

#include "common/file_errors.h"
#include "common/scope_exit.h"
#include "common/texts.h"
#include "transfer/finish_message.h"
#include "transfer/folder_use.h"
#include "transfer/picture_info.h"
#include "ui/common/byte_figure.h"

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
    // Only the values of these two categories are passed on as errno numbers. Another category
    // counts its codes in its own way, so an iostream failure, for example, could be mistaken for
    // an unrelated system error.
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

std::string OutputFileCaption(const std::string& file) {
  std::string caption = file;
  std::transform(caption.begin(), caption.end(), caption.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return " " + caption + " ";
}

std::string StatusCaption(std::int64_t received, std::int32_t expected) {
  if (expected == 0) return {};
  // Dividing as double keeps the fraction that integer division would drop. Rounding down means
  // 999 of 1000 bytes still shows 99%, and 100% appears only once received reaches expected; there
  // is no upper limit, so 3 of 2 would show 150%.
  const double percent = static_cast<double>(received) / expected * 100;
  return std::to_string(static_cast<long long>(std::floor(percent))) + "%";
}

// The session reports to paced_, which is given observers_. Members are built in the order the
// header declares them, so the lambda handed to paced_ refers to a session_ that does not exist
// yet and must not be called during construction.
TransferWindowAdapter::TransferWindowAdapter(CameraLink& link, PictureTable& pictures,
                                             Settings& settings, SessionSetup setup,
                                             TransferView& view, MessageSink& messages,
                                             Clock& clock, SessionObserver* listener,
                                             SessionObserver* ahead)
    : settings_(settings),
      view_(view),
      messages_(messages),
      paced_(link, observers_, messages, [this] { return session_.Busy(); }),
      session_(link, pictures, settings, std::move(setup), paced_, paced_.Messages(), clock,
               *this) {
  observers_.Add(ahead);
  observers_.Add(this);
  observers_.Add(listener);
}

// ---- The load step and the full copy's timer

void TransferWindowAdapter::Load() {
  if (loaded_ || unloaded_) return;
  const auto handler = Nest(handlerDepth_);
  // Set before the steps run: opening the session can let events in, and the handlers that test
  // loaded_ must already work, while a second Load must return at once.
  loaded_ = true;
  try {
    LoadSteps();
  } catch (...) {
    const int number = LoadFailureNumber(std::current_exception());
    ShowMessage(FormLoadErrorMessage(number), MessageIcon::Stop);
    view_.EndProgram();
  }
}

// Layout and captions come before the session opens, because the session's events write to the
// same controls and would be overwritten. A full copy only arms the timer here, and TimerTick
// starts the run; the other mode shows the window first, so that it is already up while the
// session opens.
void TransferWindowAdapter::LoadSteps() {
  LayoutTransferWindow();
  ApplyTransferCaptions();
  if (session_.Mode() == CopyMode::Full) {
    session_.Open();
    view_.SetTimerEnabled(true);
    return;
  }
  view_.ShowWindow();
  session_.Open();
  // Cancel may have been clicked while Open let events run; a closed window gets no buttons.
  if (unloaded_ || session_.Closed()) return;
  SetVisible(Control::cmdSelectAll, true);
  SetVisible(Control::cmdCancelAll, true);
}

void TransferWindowAdapter::TimerTick() {
  if (unloaded_ || !loaded_ || session_.State() != SessionState::WaitingToRun) return;
  const auto handler = Nest(handlerDepth_);
  view_.SetTimerEnabled(false);
  // A folder that cannot take the pictures ends the copy before the camera
  // is read.
  if (FolderRefused()) {
    // The refusal's box may have let the window be unloaded, and then nothing is left to cancel.
    if (!unloaded_) session_.Cancel();
    return;
  }
  session_.RunFullCopy();
}

// ---- Buttons, cells and folder labels

void TransferWindowAdapter::StartCopyClicked() {
  // The button is hidden during a run; a click that still arrives is ignored.
  if (unloaded_ || !loaded_ || session_.State() != SessionState::Choosing) return;
  const auto handler = Nest(handlerDepth_);
  // Said before the run starts; the choice stays for another folder.
  if (FolderRefused()) return;
  // Hidden before StartRun, since clicks can arrive during the run. RunEnded decides which of them
  // come back.
  SetVisible(Control::cmdCancelAll, false);
  SetVisible(Control::cmdSelectAll, false);
  SetVisible(Control::cmdStartCopy, false);
  session_.StartRun();
}

void TransferWindowAdapter::CancelClicked() {
  if (unloaded_) return;
  const auto handler = Nest(handlerDepth_);
  session_.Cancel();
}

void TransferWindowAdapter::CellClicked(CellNumber cell) {
  if (unloaded_) return;
  const auto handler = Nest(handlerDepth_);
  // A false result from Toggle leaves the window as it is. After a true one, unloaded_ is read
  // again because events may have run inside it.
  if (!session_.Toggle(cell) || unloaded_) return;
  // The total decides, not the clicked cell: while it stays above 0, even a cell just released has
  // its details shown. At 0 the button and the details go, and the focus moves to cmdCancel, which
  // this adapter never hides.
  if (session_.TotalCopySize() > 0) {
    SetVisible(Control::cmdStartCopy, true);
    ShowPictureInfo(cell);
    view_.SetFocus({Control::cmdStartCopy});
  } else {
    SetVisible(Control::cmdStartCopy, false);
    view_.SetFocus({Control::cmdCancel});
    SetVisible(Control::fraInfo, false);
  }
}

void TransferWindowAdapter::SelectAllClicked() {
  if (unloaded_) return;
  const auto handler = Nest(handlerDepth_);
  if (!session_.ChooseAll() || unloaded_) return;
  ShowStartButtonByTotal();
}

void TransferWindowAdapter::ReleaseAllClicked() {
  if (unloaded_) return;
  const auto handler = Nest(handlerDepth_);
  if (!session_.ReleaseAll() || unloaded_) return;
  ShowStartButtonByTotal();
}

void TransferWindowAdapter::FolderLabelClicked() {
  if (unloaded_ || session_.Busy() || session_.Closed()) return;
  const auto handler = Nest(handlerDepth_);
  // Writes the folder the label shows back into the settings, so that the two agree when the
  // folder window opens.
  settings_.OutputFolder = fileDirCaption_;
  view_.OpenFolderWindow();
  // OpenFolderWindow does not wait, so this update cannot count on a new choice having been made;
  // Activated repeats it later.
  session_.UpdateCopyTotals();
}

void TransferWindowAdapter::Activated() {
  if (unloaded_) return;
  const auto handler = Nest(handlerDepth_);
  view_.HideMainWindow();
  // During a run, the run's folder: one chosen meanwhile shows when it ends.
  ShowOutputFolder();
  session_.UpdateCopyTotals();
}

void TransferWindowAdapter::ShowStartButtonByTotal() {
  if (session_.TotalCopySize() > 0) {
    SetVisible(Control::cmdStartCopy, true);
    view_.SetFocus({Control::cmdStartCopy});
  } else {
    SetVisible(Control::cmdStartCopy, false);
    view_.SetFocus({Control::cmdCancel});
  }
}

// ---- What the session reports

void TransferWindowAdapter::ListingEnded(const Error& result) {
  // Once a listing, for every entry passed over, without waiting: the
  // session goes on. A failed listing has told its own failure.
  if (missingPictures_.empty() || unloaded_ || result) {
    missingPictures_.clear();
    return;
  }
  std::string numbers;
  for (const int number : missingPictures_) {
    numbers += (numbers.empty() ? "" : ", ") + std::to_string(number);
  }
  // Emptied before the box is handed over, so that the same numbers cannot be reported twice.
  missingPictures_.clear();
  messages_.Notify(
      BoxOf(Text(TextId::PicturesWithoutFile, LanguageOf(settings_.UiLanguage)) + numbers,
            MessageIcon::Exclamation));
}

// Chooses the colour from the state alone; whether the cell is filled is up to CellChanged, which
// looks at the copy field. The switch has no default, so a compiler can warn when a new CellState
// is not handled.
CellColour ColourOf(const Cell& cell) {
  switch (cell.state) {
    case CellState::Chosen:
      return CellColour::Cyan;
    case CellState::NoRoom:
      return CellColour::Red;
    case CellState::Empty:
    case CellState::Released:
      break;
  }
  return CellColour::Grey;
}

// A copied picture's cell loses its fill and shows only its number. The mark is rewritten on every
// change: a cell that goes from InFolder to Copied gets an empty name, which removes the mark.
void TransferWindowAdapter::CellChanged(CellNumber cell, const Cell& state) {
  view_.SetVisible(ControlRef::OfCell(cell), state.Shown());
  view_.SetCellLook(cell, ColourOf(state), state.copy != CellCopy::Copied);
  view_.SetCellMark(cell, state.copy == CellCopy::InFolder ? state.file : std::string());
}

void TransferWindowAdapter::FreeSpaceRead(const std::optional<FreeSpace>& free) {
  SetVisible(Control::fraSpace, true);
  freeShown_ = free;
  // Checked here and kept, so that ShowSpaceFrame, which also runs on each TotalChanged, need not
  // test the folder again.
  folderProblem_ = OutputFolderProblem(session_.OutputFolder());
  ShowSpaceFrame();
}

void TransferWindowAdapter::BeyondFreeSpace(CellNumber) { view_.Beep(); }

void TransferWindowAdapter::TotalChanged(std::int64_t totalBytes) {
  totalShown_ = totalBytes;
  ShowSpaceFrame();
}

void TransferWindowAdapter::ShowSpaceFrame() {
  const Language language = LanguageOf(settings_.UiLanguage);
  // A folder that cannot be written shows so in place of its free space.
  std::optional<std::int64_t> freeBytes;
  // Left empty for two reasons, an unknown free space or a folder problem; freeWord then says
  // which.
  if (freeShown_ && !folderProblem_) freeBytes = freeShown_->freeBytes;
  const std::string freeWord =
      Text(folderProblem_ ? TextId::FolderNotWritableShort : TextId::FreeSpaceUnknown, language);
  // The two callbacks measure against the labels as laid out, so LayoutWindow must have run first;
  // LoadSteps sees to that.
  const SpaceFrameCaptions captions = SpaceFrameCaptionsOf(
      freeBytes, freeWord, totalShown_,
      [this](const std::string& text) { return view_.Fits({Control::lblSpace}, text); },
      [this](const std::string& text) { return view_.Fits({Control::lblTotSize}, text); },
      language);
  view_.SetCaption({Control::fraSpace}, captions.frame);
  view_.SetCaption({Control::lblSpace}, captions.free);
  view_.SetCaption({Control::lblTotSize}, captions.total);
  std::string tip;
  if (folderProblem_) {
    tip = FolderProblemMessage(*folderProblem_, session_.OutputFolder(), language);
  } else if (freeBytes && captions.free != std::to_string(*freeBytes)) {
    tip = ByteFigureAt(*freeBytes, 0).WithUnit();
  }
  view_.SetToolTip({Control::lblSpace}, tip);
}

// Tests the folder afresh instead of using folderProblem_, which dates from the last reading of
// the free space and may be out of date. When this returns true a box has been shown, so the
// caller must expect that the window may be unloaded.
bool TransferWindowAdapter::FolderRefused() {
  const std::optional<FolderProblem> problem = OutputFolderProblem(session_.OutputFolder());
  if (!problem) return false;
  ShowMessage(
      FolderProblemMessage(*problem, session_.OutputFolder(), LanguageOf(settings_.UiLanguage)),
      MessageIcon::Exclamation);
  return true;
}

void TransferWindowAdapter::RunStarted(const RunPlan&) {
  view_.SetCaption({Control::cmdCancel},
                   Text(TextId::cmdCancelStop, LanguageOf(settings_.UiLanguage)));
}

void TransferWindowAdapter::PictureStarted(CellNumber cell) {
  ShowPictureInfo(cell);
  SetVisible(Control::lblOutFile, true);
  SetVisible(Control::lblStatus, true);
}

// A lost line: the file's label says that the window waits, the status label
// how long it still waits, and the file label's tip where it waits. A line
// lost while listing shows the two labels for the wait alone.
void TransferWindowAdapter::WaitingForCamera(const std::string& device, std::chrono::seconds left) {
  const Language language = LanguageOf(settings_.UiLanguage);
  const std::string seconds = std::to_string(left.count());
  SetVisible(Control::lblOutFile, true);
  SetVisible(Control::lblStatus, true);
  view_.SetCaption({Control::lblOutFile}, Text(TextId::ReconnectWaitingLabel, language));
  // The tip stays until it is replaced, so OutputNamed, ResumeRefused and, after a listing,
  // RunResumed each clear it.
  view_.SetToolTip({Control::lblOutFile},
                   FillText(Text(TextId::ReconnectWaiting, language), {device, seconds}));
  view_.SetCaption({Control::lblStatus},
                   FillText(Text(TextId::ReconnectSecondsLabel, language), {seconds}));
}

void TransferWindowAdapter::CameraBack(const std::string& device) {
  const Language language = LanguageOf(settings_.UiLanguage);
  view_.SetCaption({Control::lblOutFile}, Text(TextId::ReconnectListingLabel, language));
  view_.SetToolTip({Control::lblOutFile},
                   FillText(Text(TextId::ReconnectBack, language), {device}));
  view_.SetCaption({Control::lblStatus}, "");
}

void TransferWindowAdapter::RunResumed(std::optional<CellNumber> cell) {
  // A picture's attempt names its file anew; a listing shows no file.
  if (cell) return;
  view_.SetToolTip({Control::lblOutFile}, "");
  SetVisible(Control::lblOutFile, false);
  SetVisible(Control::lblStatus, false);
}

void TransferWindowAdapter::ResumeRefused(ResumeRefusal) {
  // The run ends as after a lost line; the labels no longer wait.
  view_.SetToolTip({Control::lblOutFile}, "");
}

void TransferWindowAdapter::OutputNamed(CellNumber, const std::string& file) {
  view_.SetToolTip({Control::lblOutFile}, "");
  view_.SetCaption({Control::lblOutFile}, OutputFileCaption(file));
}

void TransferWindowAdapter::BytesDone(CellNumber, std::int64_t received, std::int32_t expected) {
  const std::string caption = StatusCaption(received, expected);
  if (!caption.empty()) view_.SetCaption({Control::lblStatus}, caption);
}

void TransferWindowAdapter::PictureSkipped(CellNumber, SkipReason reason) {
  // The copy loop passing a cell it does not copy clears the picture's
  // fields; a picture the camera no longer has leaves them as they were.
  if (reason == SkipReason::NotOnCamera) return;
  SetVisible(Control::fraInfo, false);
  SetVisible(Control::lblOutFile, false);
  SetVisible(Control::lblStatus, false);
}

// Works in a fixed order: folder label, warnings, hiding of the picture's fields, finish message,
// and last the buttons for the next choice. Each box may let the window be unloaded, so unloaded_
// is tested before a control is touched after one.
void TransferWindowAdapter::RunEnded(const RunSummary& summary) {
  const Language language = LanguageOf(settings_.UiLanguage);
  // A folder chosen during the run is the next run's.
  ShowOutputFolder();
  // Once a run, however many of its entries it concerns.
  if (summary.indexHasNoBody) {
    ShowMessage(Text(TextId::IndexNotPlaced, language), MessageIcon::Exclamation);
    if (unloaded_) return;
  }
  if (summary.gallery && !summary.gallery->result) {
    ShowMessage(Text(TextId::GalleryFailed, language) + kCrLf + summary.gallery->result.Place(),
                MessageIcon::Exclamation);
    if (unloaded_) return;
  }
  // A run that built the gallery says where it is.
  const auto finished = [&](TextId id) {
    std::string text = Text(id, language);
    if (summary.gallery && summary.gallery->result) {
      text += std::string(kCrLf) + kCrLf + Text(TextId::GalleryWritten, language) +
              summary.gallery->page;
    }
    return text;
  };
  if (!summary.result) {
    // A loop that ran to its end passed the never-shown last cell.
    SetVisible(Control::fraInfo, false);
    SetVisible(Control::lblOutFile, false);
    SetVisible(Control::lblStatus, false);
  }
  // "Finished!" for a run that copied; a run that copied nothing says why.
  const std::optional<FinishMessage> finish = FinishMessageOf(summary);
  if (summary.mode == CopyMode::Full) {
    // A full copy never showed the choosing buttons, so there are none to restore.
    if (finish) ShowMessage(finished(finish->text), finish->icon);
    return;
  }
  view_.Beep();
  if (summary.sessionEnded) {
    // The window closes once the message has been acknowledged.
    ShowMessage(finished(finish ? finish->text : TextId::FinishedAll),
                finish ? finish->icon : MessageIcon::Information);
    return;
  }
  if (!summary.result) {
    view_.SetCaption({Control::cmdCancel}, Text(TextId::cmdCancelExit, language));
    if (finish) ShowMessage(finished(finish->text), finish->icon);
    if (unloaded_) return;
  } else {
    // After a run that ended in an error the start button returns for another try. After one
    // without an error it stays hidden until a new choice brings the total above 0.
    SetVisible(Control::cmdStartCopy, true);
    SetVisible(Control::lblOutFile, false);
    SetVisible(Control::lblStatus, false);
  }
  SetVisible(Control::cmdCancelAll, true);
  SetVisible(Control::cmdSelectAll, true);
}

void TransferWindowAdapter::SessionClosed() { Unload(); }

// ---- The window's own parts

void TransferWindowAdapter::LayoutTransferWindow() {
  view_.LayoutWindow(session_.Mode());
  // Every control as the window creates it.
  for (const Control c :
       {Control::lblDirc, Control::lblFileDir, Control::fraCyber, Control::cmdCancel}) {
    SetVisible(c, true);
  }
  for (const Control c :
       {Control::cmdCancelAll, Control::cmdSelectAll, Control::lblOutFile, Control::lblStatus,
        Control::fraInfo, Control::fraSpace, Control::cmdStartCopy}) {
    SetVisible(c, false);
  }
  view_.SetTimerEnabled(false);
  // Cells start hidden, unmarked and in the colour of a default Cell; CellChanged shows a cell
  // once its state says so.
  const Cell fresh{};
  for (const CellNumber k : AllCells()) {
    view_.SetCaption(ControlRef::OfCell(k), std::to_string(k.Number()));
    view_.SetVisible(ControlRef::OfCell(k), false);
    view_.SetCellLook(k, ColourOf(fresh), true);
    view_.SetCellMark(k, {});
  }
  ShowOutputFolder();
}

void TransferWindowAdapter::ShowOutputFolder() {
  // A copy is kept because FolderLabelClicked writes it back to the settings.
  fileDirCaption_ = session_.OutputFolder();
  view_.SetCaption({Control::lblFileDir}, fileDirCaption_);
}

void TransferWindowAdapter::ApplyTransferCaptions() {
  const Language l = LanguageOf(settings_.UiLanguage);
  const auto caption = [&](ControlRef c, TextId id) { view_.SetCaption(c, Text(id, l)); };
  caption({Control::Window}, TextId::TransferTitle);
  caption({Control::lblDirc}, TextId::TransferLblDirc);
  caption({Control::fraCyber}, TextId::fraCyber);
  caption({Control::fraSpace}, TextId::TransferFraSpace);
  caption({Control::cmdCancel}, TextId::cmdCancel);
  caption({Control::cmdStartCopy}, TextId::cmdStartCopy);
  // Order matters: heading j stands beside lblInfo j, which ShowPictureInfo fills from value j of
  // PictureInfoValues, so a heading moved here would name the wrong value.
  const TextId headings[] = {TextId::lblC0,        TextId::lblC1, TextId::lblC2Heading,
                             TextId::lblC3Heading, TextId::lblC4, TextId::lblC5};
  for (int j = 0; j < 6; ++j) caption({Control::lblC, j}, headings[j]);
  // These are separate controls in the free-space frame, not entries 2 and 3 of the indexed lblC
  // above.
  caption({Control::lblC2}, TextId::lblFree);
  caption({Control::lblC3}, TextId::lblTotSize);
  caption({Control::cmdSelectAll}, TextId::cmdSelectAll);
  caption({Control::cmdCancelAll}, TextId::cmdCancelAll);
}

void TransferWindowAdapter::ShowPictureInfo(CellNumber cell) {
  if (unloaded_) return;
  SetVisible(Control::fraInfo, true);
  const auto values = PictureInfoValues(session_.Pictures()[cell]);
  for (int j = 0; j < 6; ++j) {
    view_.SetCaption({Control::lblInfo, j}, values[static_cast<std::size_t>(j)]);
  }
  view_.SetCaption({Control::fraInfo}, "#" + std::to_string(cell.Number()));
}

void TransferWindowAdapter::ShowMessage(const std::string& text, MessageIcon icon) {
  messages_.Show(BoxOf(text, icon));
}

// Takes effect once, as unloaded_ is never reset. The flag is set before the view is called, so a
// handler re-entered from there returns at once, and the timer is stopped before closing. Nothing
// is destroyed here, since the session may still be running further up the stack.
void TransferWindowAdapter::Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  view_.SetTimerEnabled(false);
  view_.CloseWindow();
  view_.ShowMainWindow();
}

}  // namespace tovrex
