/*
 * Passes each session event to the sleep guard and the progress count through one fanout, then
 * brings the window's title and the task bar up to date from the new progress. The event goes
 * first because the captions are built from what the progress count holds after it. Three members
 * decide what is shown: the last title written, the last whole percent on the task bar, and
 * whether a wait for the line owns the title. The end of a run puts the plain title back and may
 * send a notification.
 */
#include "ui/transfer/run_watch.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "common/texts.h"
#include "ui/common/fitted_number.h"

namespace tovrex {
namespace {

// Both amounts in the unit of the larger: "28.0", "40.8 KB".
std::pair<std::string, std::string> ByteAmounts(std::int64_t done, std::int64_t total) {
  constexpr std::int64_t kMegabyte = 1024 * 1024;
  // The step depends on the total alone and serves both amounts, so the unit cut from the first is
  // the one still shown after the second.
  const int step = total < kMegabyte ? 1 : 2;
  const QString whole = ShortenedNumber(total, NumberKind::Bytes, step);
  QString part = ShortenedNumber(done, NumberKind::Bytes, step);
  part.truncate(part.lastIndexOf(QLatin1Char(' ')));
  return {part.toStdString(), whole.toStdString()};
}

}  // namespace

std::string TimeLeftCaption(double seconds) {
  // Rounds up, so 11.2 seconds reads "0:12" and zero appears only when nothing is left; a negative
  // estimate becomes 0.
  const long long whole = std::max(0LL, static_cast<long long>(std::ceil(seconds)));
  char text[32];
  if (whole >= 3600) {
    // For 3723 seconds: 3723 / 3600 = 1, 62 % 60 = 2 and 3723 % 60 = 3, giving "1:02:03".
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

std::string RunProgressCaption(const RunProgressState& p, Language language) {
  const std::string& separator = Text(TextId::A11ySeparator, language);
  std::string caption = FillText(Text(TextId::RunProgressPictures, language),
                                 {std::to_string(p.done), std::to_string(p.chosen)}) +
                        separator +
                        FillText(Text(TextId::RunProgressBytes, language),
                                 {ByteAmounts(p.bytesDone, p.bytesTotal).first,
                                  ByteAmounts(p.bytesDone, p.bytesTotal).second});
  // Without an estimate the separator is left out too, so the caption ends after the bytes.
  if (p.secondsLeft) {
    caption += separator +
               FillText(Text(TextId::RunProgressLeft, language), {TimeLeftCaption(*p.secondsLeft)});
  }
  return caption;
}

std::string RunProgressTitle(const RunProgressState& progress, Language language) {
  return RunProgressCaption(progress, language) + " - " + Text(TextId::TransferTitle, language);
}

std::string ReconnectTitle(std::chrono::seconds left, Language language) {
  return FillText(Text(TextId::ReconnectWaitingTitle, language), {std::to_string(left.count())}) +
         " - " + Text(TextId::TransferTitle, language);
}

RunWatch::RunWatch(TransferView& view, const Settings& settings, const PictureTable& pictures,
                   Clock& clock, DesktopServices& desktop, CopyMode mode,
                   std::function<bool()> windowActive)
    : view_(view),
      settings_(settings),
      desktop_(desktop),
      clock_(clock),
      windowActive_(std::move(windowActive)),
      progress_(pictures, clock),
      guard_(*desktop.sleep, mode, Text(TextId::SleepReason, LanguageOf(settings.UiLanguage))) {
  parts_.Add(&guard_);
  parts_.Add(&progress_);
}

void RunWatch::ListingStarted() { parts_.ListingStarted(); }

void RunWatch::RunStarted(const RunPlan& plan) {
  parts_.RunStarted(plan);
  ShowProgress(true);
}

void RunWatch::PictureStarted(CellNumber cell) {
  parts_.PictureStarted(cell);
  ShowProgress(false);
}

void RunWatch::OutputNamed(CellNumber cell, const std::string& file) {
  parts_.OutputNamed(cell, file);
}

void RunWatch::BytesDone(CellNumber cell, std::int64_t received, std::int32_t expected) {
  parts_.BytesDone(cell, received, expected);
  ShowProgress(false);
}

void RunWatch::PictureSaved(const SavedPicture& saved) {
  parts_.PictureSaved(saved);
  ShowProgress(true);
}

void RunWatch::PictureSkipped(CellNumber cell, SkipReason reason) {
  parts_.PictureSkipped(cell, reason);
  ShowProgress(false);
}

void RunWatch::RunEnded(const RunSummary& summary) {
  parts_.RunEnded(summary);
  ShowPlainTitle();
  // An empty callback counts as not active, so the notification is then sent.
  if (windowActive_ && windowActive_()) return;
  const Language language = LanguageOf(settings_.UiLanguage);
  const std::string summaryLine =
      Text(!summary.result ? TextId::NotifyFinished : TextId::NotifyStopped, language);
  const std::string body =
      FillText(Text(summary.copied == 1 ? TextId::NotifyCopiedOne : TextId::NotifyCopied, language),
               {std::to_string(summary.copied), settings_.OutputFolder});
  desktop_.notifier->Notify(summaryLine, body);
}

void RunWatch::SessionClosed() {
  // Read before the event is passed on, since handling it may change the running state.
  const bool wasRunning = progress_.State().running;
  parts_.SessionClosed();
  if (wasRunning || taskBarPercent_ >= 0) ShowPlainTitle();
}

void RunWatch::ConnectionLost(std::optional<CellNumber> cell) { parts_.ConnectionLost(cell); }

void RunWatch::WaitingForCamera(const std::string& device, std::chrono::seconds left) {
  parts_.WaitingForCamera(device, left);
  ShowWaitTitle(ReconnectTitle(left, LanguageOf(settings_.UiLanguage)));
}

void RunWatch::CameraBack(const std::string& device) {
  parts_.CameraBack(device);
  const Language language = LanguageOf(settings_.UiLanguage);
  ShowWaitTitle(Text(TextId::ReconnectListingTitle, language) + " - " +
                Text(TextId::TransferTitle, language));
}

void RunWatch::RunResumed(std::optional<CellNumber> cell) {
  parts_.RunResumed(cell);
  ShowTitleAfterWait();
}

void RunWatch::ResumeRefused(ResumeRefusal why) {
  parts_.ResumeRefused(why);
  ShowTitleAfterWait();
}

void RunWatch::ShowWaitTitle(const std::string& caption) {
  // Set even when the caption is unchanged, because this flag is what keeps ShowProgress from
  // overwriting the wait's title.
  waiting_ = true;
  if (caption == title_) return;
  title_ = caption;
  view_.SetCaption({Control::Window}, title_);
}

void RunWatch::ShowTitleAfterWait() {
  // Without a wait before it, the event leaves the title alone.
  if (!waiting_) return;
  // Must be cleared before ShowProgress, which returns early while it is set.
  waiting_ = false;
  if (progress_.State().running) {
    ShowProgress(true);
  } else {
    ShowPlainTitle();
  }
}

void RunWatch::ShowProgress(bool now) {
  const RunProgressState state = progress_.State();
  // The wait's title stays until the copy goes on.
  if (!state.running || waiting_) return;
  const double at = std::chrono::duration<double>(clock_.MonotonicNow().time_since_epoch()).count();
  // With a title shown at 10.0 s, an unforced call at 10.4 leaves it and one at 11.0 renews it. An
  // empty title means the plain one is showing, so progress replaces it at once.
  if (now || title_.empty() || at - titleShownAt_ >= kTitleInterval) {
    const std::string title = RunProgressTitle(state, LanguageOf(settings_.UiLanguage));
    titleShownAt_ = at;
    if (title != title_) {
      title_ = title;
      view_.SetCaption({Control::Window}, title_);
    }
  }
  // Whole percents limit the calls to the task bar: going from 0.504 to 0.509 stays at 50 and
  // sends nothing.
  const int percent = static_cast<int>(std::floor(state.Fraction() * 100));
  if (percent != taskBarPercent_) {
    taskBarPercent_ = percent;
    desktop_.taskBar->Show(state.Fraction());
  }
}

void RunWatch::ShowPlainTitle() {
  waiting_ = false;
  // Emptied rather than set to the plain caption, so the next progress or wait title is written
  // without delay.
  title_.clear();
  view_.SetCaption({Control::Window},
                   Text(TextId::TransferTitle, LanguageOf(settings_.UiLanguage)));
  if (taskBarPercent_ >= 0) desktop_.taskBar->Hide();
  // Back to -1, so that even 0 percent of a following run counts as a change and is shown.
  taskBarPercent_ = -1;
}

}  // namespace tovrex
