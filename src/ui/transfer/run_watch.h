#pragma once
// What the transfer window does for a copy that runs for minutes, often
// unattended: the system is kept from suspending while it runs, the window's
// title shows how far it has come (pictures, bytes, time left) and the task
// bar its share, and a run that ends while the window is not in front sends
// one desktop notification saying how many pictures were copied and where.
// While the window waits for a lost line, its title says so and how long it
// still waits; once the copy goes on, the title shows the progress again.
//
// A session observer that hears every event before the window's adapter,
// so that all this is done before the adapter's finish message waits for
// the user.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "camera/picture_table.h"
#include "common/settings.h"
#include "common/texts.h"
#include "platform/clock.h"
#include "platform/desktop_services.h"
#include "transfer/observer_fanout.h"
#include "transfer/run_progress.h"
#include "transfer/run_sleep_guard.h"
#include "ui/transfer/transfer_view.h"

namespace tovrex {

class RunWatch final : public SessionObserver {
 public:
  // Everything given must outlive the watch; `windowActive` says whether the
  // window is the active one now.
  RunWatch(TransferView& view, const Settings& settings, const PictureTable& pictures, Clock& clock,
           DesktopServices& desktop, CopyMode mode, std::function<bool()> windowActive);

  const RunProgress& Progress() const { return progress_; }
  const RunSleepGuard& Guard() const { return guard_; }

  void ListingStarted() override;
  void RunStarted(const RunPlan& plan) override;
  void PictureStarted(CellNumber cell) override;
  void OutputNamed(CellNumber cell, const std::string& file) override;
  void BytesDone(CellNumber cell, std::int64_t received, std::int32_t expected) override;
  void PictureSaved(const SavedPicture& saved) override;
  void PictureSkipped(CellNumber cell, SkipReason reason) override;
  void RunEnded(const RunSummary& summary) override;
  void SessionClosed() override;
  void ConnectionLost(std::optional<CellNumber> cell) override;
  void WaitingForCamera(const std::string& device, std::chrono::seconds left) override;
  void CameraBack(const std::string& device) override;
  void RunResumed(std::optional<CellNumber> cell) override;
  void ResumeRefused(ResumeRefusal why) override;

  // The title is shown again at most this often while bytes come in.
  static constexpr double kTitleInterval = 1.0;

 private:
  void ShowProgress(bool now);
  void ShowPlainTitle();
  // A title of the wait for a lost line, the window's own title after it.
  void ShowWaitTitle(const std::string& caption);
  // After the wait: the progress during a run, else the window's own title.
  void ShowTitleAfterWait();

  TransferView& view_;
  const Settings& settings_;
  DesktopServices& desktop_;
  Clock& clock_;
  std::function<bool()> windowActive_;
  RunProgress progress_;
  RunSleepGuard guard_;
  ObserverFanout parts_;
  std::string title_;
  double titleShownAt_ = 0;
  int taskBarPercent_ = -1;  // -1: the task bar shows no progress
  bool waiting_ = false;     // the title tells the wait for a lost line
};

// "2/5 pictures, 10.0/25.0 KB, 0:12 left" (the time left once there is a
// rate to go by).
std::string RunProgressCaption(const RunProgressState& progress, Language language);
// The window's title during a run: the progress, then the window's own title.
std::string RunProgressTitle(const RunProgressState& progress, Language language);
// The window's title while it waits for a lost line: "Reconnecting (57 s
// left)", then the window's own title.
std::string ReconnectTitle(std::chrono::seconds left, Language language);
// "1:05", "1:02:03".
std::string TimeLeftCaption(double seconds);

}  // namespace tovrex
