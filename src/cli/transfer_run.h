#pragma once
// One transfer window of tovrex-cli from the command line's options: the
// camera connection, the settings of the run, the console that shows it and
// the transfer model. Ctrl-C is the window's cancel button.

#include <memory>
#include <optional>

#include "cli/console.h"
#include "cli/options.h"
#include "cli/transfer_console.h"
#include "common/picture_table.h"
#include "common/settings.h"
#include "transfer/transfer_model.h"

namespace tovrex::cli {

class TransferRun {
 public:
  explicit TransferRun(const Options& options);
  ~TransferRun();

  // Opens the port and makes the model for `copyMode`; on failure returns the
  // exit status (69).
  std::optional<int> Open(int copyMode, bool htmlOutput);

  TransferModel& Model() { return *model_; }
  TransferConsole& Console() { return *console_; }
  MessageSink& Messages() { return *messages_; }
  // Ctrl-C was pressed.
  bool Interrupted() const { return interrupted_; }
  Language TheLanguage() const { return LanguageOf(options_.uiLanguage); }

 private:
  const Options& options_;
  ConsoleMessages portMessages_;
  std::unique_ptr<CameraConnection> camera_;
  std::unique_ptr<TransferConsole> console_;
  std::unique_ptr<TransferMessages> messages_;
  PictureTable pictures_;
  Settings settings_;
  SystemClock clock_;
  std::unique_ptr<TransferModel> model_;
  bool interrupted_ = false;
};

// Exit status of a failure: the result code of the camera link, or 74 for a
// file-system failure of the output folder.
int ExitStatusOf(ResultCode result);

}  // namespace tovrex::cli
