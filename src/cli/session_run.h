#pragma once
// One copy session of tovrex-cli from the command line's options: the camera
// connection, the settings of the run, the console that shows it and the
// session. Ctrl-C (and SIGTERM, SIGHUP) is the cancel command. While a copy
// runs the system is asked not to suspend.

#include <functional>
#include <memory>
#include <optional>

#include "camera/picture_table.h"
#include "cli/console.h"
#include "cli/copy_console.h"
#include "cli/options.h"
#include "common/settings.h"
#include "platform/sleep_inhibitor.h"
#include "transfer/copy_session.h"
#include "transfer/observer_fanout.h"
#include "transfer/run_sleep_guard.h"

namespace tovrex::cli {

// Message boxes on standard error, after the progress line has been ended.
class SessionMessages final : public MessageSink {
 public:
  explicit SessionMessages(CopyConsole& console) : console_(console) {}
  MessageAnswer Show(const MessageRequest& request) override {
    console_.EndProgressLine();
    return inner_.Show(request);
  }

 private:
  CopyConsole& console_;
  ConsoleMessages inner_;
};

class SessionRun {
 public:
  explicit SessionRun(const Options& options);
  ~SessionRun();
  SessionRun(const SessionRun&) = delete;
  SessionRun& operator=(const SessionRun&) = delete;

  // Opens the port and makes the session; on failure the exit status (69).
  std::optional<int> Open(CopyMode mode, bool htmlOutput, bool lookInFolder = true);

  CopySession& Session() { return *session_; }
  CameraLink& Link() { return camera_->Link(); }
  // From now on an interrupt only stops the running camera command (result
  // 9) and leaves the session to its owner: for work done on the link
  // outside a copy run.
  void InterruptStopsCommand();
  CopyConsole& Console() { return console_; }
  MessageSink& Messages() { return messages_; }
  // Ctrl-C (or a signal to stop) came.
  bool Interrupted() const { return interrupted_; }
  Language TheLanguage() const { return LanguageOf(options_.uiLanguage); }

 private:
  // An interrupt is told, noted, and then `stop` runs.
  void OnInterrupt(const std::function<void()>& stop);

  const Options& options_;
  CopyConsole console_;
  SessionMessages messages_;
  ConsoleMessages portMessages_;
  std::unique_ptr<CameraConnection> camera_;
  PictureTable pictures_;
  Settings settings_;
  SystemClock clock_;
  std::unique_ptr<SleepInhibitor> sleep_;
  std::unique_ptr<RunSleepGuard> sleepGuard_;
  ObserverFanout observers_;  // the sleep guard, then the console
  std::unique_ptr<CopySession> session_;
  bool interrupted_ = false;
};

}  // namespace tovrex::cli
