/*
 * Turns the calls a transfer model makes on its window into console lines. Captions drive the
 * state: SetCaption learns from them that a run has begun, that a new attempt starts and how much
 * space is free. DownloadProgress then prints the heading through Announce and redraws the
 * progress line, and SetCellLook counts a picture once it is saved. They share lineOpen_, which
 * marks a line still lacking its newline and is closed before other text goes out.
 */
#include "cli/transfer_console.h"

#include <unistd.h>

#include <cstdlib>

#include "cli/progress_line.h"

namespace tovrex::cli {

TransferConsole::TransferConsole(EventPump& pump, Language language, std::FILE* out)
    : pump_(pump), language_(language), out_(out), terminal_(::isatty(::fileno(out)) == 1) {}

// The progress line is written without a newline, so the next text would land on it. The flag
// makes a repeated call harmless.
void TransferConsole::EndProgressLine() {
  if (!lineOpen_) return;
  std::fputc('\n', out_);
  std::fflush(out_);
  lineOpen_ = false;
}

void TransferConsole::SetCaption(ControlRef control, const std::string& caption) {
  switch (control.control) {
    case Control::cmdCancel:
      // "Stop" is shown when a copy run begins.
      if (model_ != nullptr && model_->TransferBusy() &&
          caption == Text(TextId::cmdCancelStop, language_)) {
        // The start is recognised by comparing texts, so language_ has to match the language of
        // the model's captions.
        runStarted_ = true;
        spaceShown_ = false;
      }
      break;
    case Control::fraInfo:
      if (caption.size() > 1) infoCell_ = std::atoi(caption.c_str() + 1);
      break;
    case Control::lblOutFile:
      // A new attempt at the current picture.
      announced_ = false;
      // The time base restarts too, so the speed shown leaves out the time of earlier attempts.
      attemptStart_ = std::chrono::steady_clock::now();
      break;
    case Control::lblSpace:
      // Kept for the free-space line, which is printed when the total size arrives; this caption
      // therefore has to come first.
      freeCaption_ = caption;
      break;
    case Control::lblTotSize:
      if (runStarted_ && !spaceShown_) {
        spaceShown_ = true;
        EndProgressLine();
        // The caption is then a phrase and not a number, so the unit is left out after it.
        const bool unknown = freeCaption_ == Text(TextId::FreeSpaceUnknown, language_);
        std::fprintf(out_, "%s %s%s%s, %s %s %s\n", Text(TextId::lblFree, language_).c_str(),
                     freeCaption_.c_str(), unknown ? "" : " ",
                     unknown ? "" : Text(TextId::CliBytes, language_).c_str(),
                     Text(TextId::lblTotSize, language_).c_str(), caption.c_str(),
                     Text(TextId::CliBytes, language_).c_str());
        std::fflush(out_);
      }
      break;
    default:
      break;
  }
}

// Needs model_ to be set, which DownloadProgress checks before calling.
void TransferConsole::Announce(int cell) {
  if (announced_) return;
  announced_ = true;
  EndProgressLine();
  const PictureTable& t = model_->Pictures();
  std::fprintf(out_, "%s %s %d (%s %d, %d %s) -> %s\n", Text(TextId::CliCopying, language_).c_str(),
               Text(TextId::CliCell, language_).c_str(), cell,
               Text(TextId::CliPictureNumber, language_).c_str(), t.PictureNumber[cell],
               static_cast<int>(t.PictureFileSize[cell]), Text(TextId::CliBytes, language_).c_str(),
               model_->OutputFileName().c_str());
  std::fflush(out_);
}

void TransferConsole::DownloadProgress(int cell, std::int64_t received, std::int32_t expected) {
  if (model_ == nullptr) return;
  Announce(cell);
  if (!terminal_) return;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - attemptStart_).count();
  // The carriage return goes back to the first column and the escape sequence erases the rest, so
  // a shorter text leaves no tail of the longer one.
  std::fprintf(out_, "\r  %s\x1b[K", ProgressLine(received, expected, seconds, language_).c_str());
  std::fflush(out_);
  lineOpen_ = true;
}

void TransferConsole::SetCellLook(int cell, CellColour, bool filled) {
  // A cell drawn without background during a run has just been saved.
  if (filled || !runStarted_ || model_ == nullptr || !model_->TransferBusy()) return;
  // Pending is tested first so that an unsaved cell does not enter counted_ and can still be
  // counted later. A cell redrawn three times after saving adds 1 to copied_, because the second
  // insert already fails.
  if (model_->CellAt(cell).pending || !counted_.insert(cell).second) return;
  EndProgressLine();
  ++copied_;
  copiedBytes_ += model_->Pictures().PictureFileSize[cell];
  std::fprintf(out_, "  %s %s\n", Text(TextId::CliCopied, language_).c_str(),
               model_->OutputFileName().c_str());
  std::fflush(out_);
}

void TransferConsole::PictureSkipped(int cell) {
  if (model_ == nullptr) return;
  skippedForSpace_.insert(cell);
  EndProgressLine();
  std::fprintf(out_, "%s %d (%s %d, %d %s): %s\n", Text(TextId::CliCell, language_).c_str(), cell,
               Text(TextId::CliPictureNumber, language_).c_str(),
               model_->Pictures().PictureNumber[cell],
               static_cast<int>(model_->Pictures().PictureFileSize[cell]),
               Text(TextId::CliBytes, language_).c_str(),
               Text(TextId::CliSkippedNoSpace, language_).c_str());
  std::fflush(out_);
}

void TransferConsole::PictureMissing(int pictureNumber) {
  EndProgressLine();
  std::fprintf(stderr, "%s %d: %s\n", Text(TextId::CliPicture, language_).c_str(), pictureNumber,
               Text(TextId::CliNoFileForPicture, language_).c_str());
  std::fflush(stderr);
}

// Does not return: std::exit skips the destructors of objects on the callers' stack.
void TransferConsole::EndProgram() {
  EndProgressLine();
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(70);
}

}  // namespace tovrex::cli
