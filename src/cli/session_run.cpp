#include "cli/session_run.h"

#include <cstdio>
#include <filesystem>

namespace tovrex::cli {

SessionRun::SessionRun(const Options& options)
    : options_(options),
      console_(LanguageOf(options.uiLanguage), options.quiet),
      messages_(console_) {}

SessionRun::~SessionRun() { session_.reset(); }

std::optional<int> SessionRun::Open(CopyMode mode, bool htmlOutput, bool lookInFolder) {
  int exitStatus = 0;
  camera_ = ConnectCamera(options_, portMessages_, &exitStatus);
  if (!camera_) return exitStatus;

  settings_.UiLanguage = static_cast<std::int16_t>(options_.uiLanguage);
  settings_.JpegOutput = options_.jpegOutput ? 1 : 0;
  settings_.HtmlOption = htmlOutput ? 1 : 0;
  settings_.OutputFolder = options_.outputFolder;
  settings_.PortNumber = static_cast<std::int16_t>(options_.portNumber);
  settings_.SpeedIndex = static_cast<std::int16_t>(options_.speedIndex);

  SessionSetup setup;
  setup.mode = mode;
  setup.htmlOutput = htmlOutput;
  setup.copyAgain = options_.copyAgain;
  setup.exif = options_.exif && options_.jpegOutput;
  setup.lookInFolder = lookInFolder;
  std::error_code ignored;
  setup.programFolder = std::filesystem::current_path(ignored).string();
  session_ = std::make_unique<CopySession>(camera_->Link(), pictures_, settings_, setup, console_,
                                           messages_, clock_, camera_->Pump());
  console_.Attach(*session_);

  // During a listing or a run the interrupt stops it at its next command;
  // otherwise it ends the session.
  const Language language = TheLanguage();
  camera_->Pump().SetInterruptHandler([this, language] {
    interrupted_ = true;
    console_.EndProgressLine();
    std::fprintf(stderr, "%s\n", Text(TextId::CliCancelRequested, language).c_str());
    std::fflush(stderr);
    session_->Cancel();
  });
  return std::nullopt;
}

int ExitStatusOf(ResultCode result) {
  if (result >= 1 && result <= ResultTooManyShortReplies) return result;
  return result == ResultOk ? 0 : kExitOutputFolder;
}

}  // namespace tovrex::cli
