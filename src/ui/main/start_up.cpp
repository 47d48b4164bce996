#include "ui/main/start_up.h"

#include <functional>

#include "common/debug_output.h"
#include "common/file_errors.h"
#include "common/texts.h"
#include "settings/program_options.h"
#include "settings/settings_store.h"
#include "ui/common/file_error_dialog.h"

namespace tovrex {
namespace {

// A step returns 0, or the failure number that goes to FileErrorDialog.
using Step = std::function<int()>;

// Runs `step` until it succeeds or the user lets it go. False when the user
// chose to end the program.
//
// The answer "final" (2, every OK box) goes on with the next step like
// "ignore" (1): ending the load step there would leave the window without its
// layout, and a program end from such a window would write defaults over the
// user's settings file.
bool Attempt(const Step& step, ProgramContext& context) {
  for (;;) {
    const int failure = step();
    if (failure == 0) return true;
    DebugLine("load step failure " + std::to_string(failure));
    switch (FileErrorDialog(failure, context.settings.UiLanguage, context.messages)) {
      case kFileErrorRetry:
        continue;
      case kFileErrorIgnore:
      case kFileErrorFinal:
        return true;
      default:
        return false;
    }
  }
}

}  // namespace

StartUpOutcome RunStartUp(CommDemo& window, ProgramContext& context, InstanceLock& lock,
                          const SettingsLocation& location) {
  DebugLine("=================================================処理の開始");

  // 3. The single-instance test; its box carries both languages, since the
  // language setting is not read yet.
  bool secondCopy = false;
  const bool goOn = Attempt(
      [&]() {
        int failure = 0;
        switch (lock.TryAcquire(&failure)) {
          case InstanceLockStatus::Acquired:
            return 0;
          case InstanceLockStatus::HeldByOther:
            secondCopy = true;
            return 0;
          case InstanceLockStatus::Failed:
            break;
        }
        return failure;
      },
      context);
  if (secondCopy) {
    context.messages.Show(BoxOf(Text(TextId::AlreadyStarted, Language::English),
                                MessageIcon::Exclamation, MessageButtons::Ok,
                                Text(TextId::InstanceTitle, Language::English)));
    return StartUpOutcome::SecondCopy;
  }
  if (!goOn) return StartUpOutcome::EndRequested;

  // 4. and 5.
  window.setWindowTitle(QString::fromStdString(Text(TextId::MainWindowTitle, Language::English)));
  context.programFolder = location.programFolder;
  context.settingsFile = location.settingsFile;
  context.optionsFile = ProgramOptionsPathBeside(location.settingsFile);
  context.options = ReadProgramOptions(context.optionsFile);
  context.defaultOutputFolder = location.defaultOutputFolder;

  // 6. The layout unit of every window.
  context.unit = MeasureLayoutUnit(window);
  DebugLine("w=" + std::to_string(context.unit.CharWidth) +
            "  h=" + std::to_string(context.unit.CharHeight));

  // 7. The settings; defaults (and the window's present position) when the
  // file is missing or unreadable, and the file written with them.
  const bool settingsDone = Attempt(
      [&]() {
        Settings defaults;
        defaults.OutputFolder = context.defaultOutputFolder;
        const WindowPlace here = window.PresentPosition();
        defaults.WindowLeft = static_cast<float>(here.left);
        defaults.WindowTop = static_cast<float>(here.top);
        SettingsReadOutcome read = ReadSettings(context.settingsFile, defaults);
        context.settings = read.settings;
        if (!read.defaultsUsed || read.written) return 0;
        return read.written.failureNumber != 0 ? read.written.failureNumber : FailDeviceIo;
      },
      context);
  if (!settingsDone) return StartUpOutcome::EndRequested;

  // 8. to 11.
  window.LayoutMainWindow();
  window.ApplyFormatSettings();
  window.show();
  return StartUpOutcome::Shown;
}

}  // namespace tovrex
