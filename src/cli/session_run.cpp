/*
 * Prepares one listing or copy run: Open connects the camera, finds its speed if asked, turns the
 * options into settings and a session setup, and builds the CopySession with its observers. The
 * object owns these parts for the length of the run. An interrupt from the connection's pump ends
 * in a stop function, which InterruptStopsCommand can exchange after Open.
 */
#include "cli/session_run.h"

#include <cstdio>
#include <filesystem>

#include "camera/session.h"
#include "camera/speed_search.h"
#include "platform/background_sleep_inhibitor.h"
#include "platform/desktop/desktop_bus.h"

namespace tovrex::cli {

SessionRun::SessionRun(const Options& options)
    : options_(options),
      console_(LanguageOf(options.uiLanguage), options.quiet),
      messages_(console_) {}

// The session was built from the camera's link, the settings, the observers and other members, so
// it goes before all of them, whatever order they are declared in.
SessionRun::~SessionRun() { session_.reset(); }

// Returns nothing when the session is ready, otherwise the exit status; session_ is then not
// built, and the caller has to stop.
std::optional<int> SessionRun::Open(CopyMode mode, bool htmlOutput, bool lookInFolder) {
  int exitStatus = 0;
  camera_ = ConnectCamera(options_, portMessages_, &exitStatus);
  if (!camera_) return exitStatus;

  // --speed auto: the camera's speed is found first, with a session start at
  // each speed; the listing then starts its own session at that speed.
  std::vector<int> tried{options_.speedIndex};
  int speedIndex = options_.speedIndex;
  if (options_.speedAuto) {
    const Language language = TheLanguage();
    const SpeedSearchResult search = FindCameraSpeed(camera_->Link(), [&](int index) {
      // --quiet silences the search's notices, not the error shown below when it fails.
      if (options_.quiet) return;
      std::fprintf(
          stderr, "%s\n",
          FillText(Text(TextId::CliSpeedTrying, language), {std::to_string(BitsPerSecondOf(index))})
              .c_str());
      std::fflush(stderr);
    });
    tried = search.tried;
    if (search.result != ResultOk) {
      const Error failed = search.result == ResultTimeout
                               ? SessionStartTimeout(camera_->Port().Device(), tried)
                               : LinkError(search.result);
      ShowError(failed, language, messages_);
      EndSessionDisconnect(camera_->Link());
      return ExitStatusOf(failed);
    }
    speedIndex = search.speedIndex;
    if (!options_.quiet) {
      std::fprintf(stderr, "%s\n",
                   FillText(Text(TextId::CliSpeedFound, language),
                            {std::to_string(BitsPerSecondOf(speedIndex))})
                       .c_str());
    }
  }

  settings_.UiLanguage = static_cast<std::int16_t>(options_.uiLanguage);
  settings_.JpegOutput = options_.format;
  settings_.HtmlOption = htmlOutput ? 1 : 0;
  settings_.OutputFolder = options_.outputFolder;
  settings_.PortNumber = static_cast<std::int16_t>(options_.portNumber);
  // The speed found by the search, which may differ from the one in the options.
  settings_.SpeedIndex = static_cast<std::int16_t>(speedIndex);

  SessionSetup setup;
  setup.mode = mode;
  setup.htmlOutput = htmlOutput;
  setup.copyAgain = options_.copyAgain;
  setup.exif = options_.exif && options_.format == PictureFormat::Jpeg;
  setup.cameraFileToo = options_.cameraFileToo && options_.format == PictureFormat::Jpeg;
  setup.namePattern = options_.namePattern;
  setup.manifest = options_.manifest;
  setup.gallery = options_.gallery;
  setup.lookInFolder = lookInFolder;
  // The session runs at one speed only, so the speeds the search passed over are left out.
  setup.triedSpeeds = {speedIndex};
  if (options_.reconnectSeconds) {
    setup.reconnect.mode = ReconnectMode::Wait;
    setup.reconnect.wait = std::chrono::seconds(*options_.reconnectSeconds);
  }
  setup.emptyReplyLimit = options_.emptyReplies;
  std::error_code ignored;
  // With the error_code form a current folder that cannot be determined gives an empty path
  // instead of an exception.
  setup.programFolder = std::filesystem::current_path(ignored).string();
  // Asked at the run's start, between two exchanges with the camera: the
  // system's answer is not waited for there.
  sleep_ = InBackground(BusSleepInhibitor("TOVREX"));
  // The guard is built on *sleep_, which therefore has to exist first.
  sleepGuard_ =
      std::make_unique<RunSleepGuard>(*sleep_, mode, Text(TextId::SleepReason, TheLanguage()));
  observers_.Add(sleepGuard_.get());
  observers_.Add(&console_);
  session_ = std::make_unique<CopySession>(camera_->Link(), pictures_, settings_, setup, observers_,
                                           messages_, clock_, camera_->Pump());
  // Needs the finished session, while the session needed console_ as an observer; hence the link
  // back is made only now.
  console_.Attach(*session_);

  // During a listing or a run the interrupt stops it at its next command;
  // otherwise it ends the session.
  OnInterrupt([this] { session_->Cancel(); });
  return std::nullopt;
}

// Needs a connected camera_. The handler owns copies of `stop` and the language but reaches the
// rest through `this`. It records the interrupt and closes the progress line before it prints, and
// calls `stop` last.
void SessionRun::OnInterrupt(const std::function<void()>& stop) {
  const Language language = TheLanguage();
  camera_->Pump().SetInterruptHandler([this, language, stop] {
    interrupted_ = true;
    console_.EndProgressLine();
    std::fprintf(stderr, "%s\n", Text(TextId::CliCancelRequested, language).c_str());
    std::fflush(stderr);
    stop();
  });
}

void SessionRun::InterruptStopsCommand() {
  // Cancels at the link instead of through the session's Cancel, which Open had set up.
  OnInterrupt([this] { camera_->Link().RequestCancel(); });
}

}  // namespace tovrex::cli
