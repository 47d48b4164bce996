/*
 * Builds the parts of one transfer window in the order they depend on each other: connection,
 * settings, console, messages, model. An interrupt is then routed to the model's cancel button.
 */
#include "cli/transfer_run.h"

#include <cstdio>
#include <filesystem>

#include "platform/interrupt_pump.h"

namespace tovrex::cli {

TransferRun::TransferRun(const Options& options) : options_(options) {}

// The model was given references to the console and the messages, and the messages refer to the
// console, so users go before what they use.
TransferRun::~TransferRun() {
  model_.reset();
  messages_.reset();
  console_.reset();
}

std::optional<int> TransferRun::Open(int copyMode, bool htmlOutput) {
  int exitStatus = 0;
  camera_ = ConnectCamera(options_, portMessages_, &exitStatus);
  if (!camera_) return exitStatus;

  settings_.UiLanguage = static_cast<std::int16_t>(options_.uiLanguage);
  settings_.JpegOutput = options_.jpegOutput ? 1 : 0;
  settings_.HtmlOption = htmlOutput ? 1 : 0;
  settings_.OutputFolder = options_.outputFolder;
  settings_.PortNumber = static_cast<std::int16_t>(options_.portNumber);
  settings_.SpeedIndex = static_cast<std::int16_t>(options_.speedIndex);

  console_ = std::make_unique<TransferConsole>(camera_->Pump(), TheLanguage());
  messages_ = std::make_unique<TransferMessages>(*console_);
  TransferSetup setup;
  setup.copyMode = copyMode;
  setup.htmlOutput = htmlOutput;
  std::error_code ignored;
  // With the error code a failure yields an empty path instead of an exception.
  setup.programFolder = std::filesystem::current_path(ignored).string();
  model_ = std::make_unique<TransferModel>(camera_->Link(), pictures_, settings_, setup, *console_,
                                           *messages_, clock_);
  console_->Attach(*model_);

  // Ctrl-C presses the cancel button: during a listing or copy it stops the
  // run at its next command, otherwise it ends the session.
  const Language language = TheLanguage();
  // interrupted_ is set before CancelClicked, so code that the cancel reaches already sees it.
  camera_->Pump().SetInterruptHandler([this, language] {
    interrupted_ = true;
    console_->EndProgressLine();
    std::fprintf(stderr, "%s\n", Text(TextId::CliCancelRequested, language).c_str());
    std::fflush(stderr);
    model_->CancelClicked();
  });
  return std::nullopt;
}

// Link results from 1 up to the last one named here pass through unchanged; other failures become
// kExitOutputFolder.
int ExitStatusOf(ResultCode result) {
  if (result >= 1 && result <= ResultTooManyShortReplies) return result;
  return result == ResultOk ? 0 : kExitOutputFolder;
}

}  // namespace tovrex::cli
