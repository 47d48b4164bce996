// tovrex-cli copy: the full-copy run (--all) or one selective run of the
// cells of --select, into --out as JPEG or camera files, with the picture
// being copied, its progress, the free-space check, skipped pictures and a
// closing summary. Ctrl-C stops the run at its next command; the partial file
// is deleted.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/commands.h"
#include "cli/transfer_run.h"
#include "platform/folder_lock.h"

namespace tovrex::cli {
namespace {

// The folder must exist and take new files before the camera is asked.
bool UsableFolder(const std::string& folder) {
  std::error_code error;
  return std::filesystem::is_directory(folder, error) && ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace

int RunCopy(const Options& options) {
  const Language language = LanguageOf(options.uiLanguage);
  if (!UsableFolder(options.outputFolder)) {
    std::fprintf(stderr, "%s%s\n", Text(TextId::CliOutputFolderError, language).c_str(),
                 options.outputFolder.c_str());
    return kExitOutputFolder;
  }
  std::vector<int> chosen;
  if (options.select) chosen = *ParseCellList(*options.select);

  // Held until the run has ended: a second copy into the folder refuses.
  FolderLock folderLock;
  if (const FolderLockResult locked = folderLock.Acquire(options.outputFolder); !locked) {
    const bool inUse = locked.state == FolderLockState::InUse;
    std::fprintf(stderr, "%s%s\n",
                 Text(inUse ? TextId::FolderInUse : TextId::CliOutputFolderError, language).c_str(),
                 inUse ? options.outputFolder.c_str() : locked.failure.Place().c_str());
    return inUse ? 75 : kExitOutputFolder;
  }

  const auto started = std::chrono::steady_clock::now();
  TransferRun run(options);
  if (const auto status = run.Open(options.all ? 0 : 1, options.html)) return *status;
  TransferModel& model = run.Model();
  TransferConsole& console = run.Console();

  model.Load();
  model.Activated();
  if (options.all) {
    model.TimerTick();  // the one tick of the full copy
    for (int k = 1; k <= kCellCount && model.CellAt(k).shown; ++k) chosen.push_back(k);
  } else if (!model.Closed()) {
    // A Ctrl-C that came after the listing's last command still ends the run.
    if (run.Interrupted()) model.CancelClicked();
    for (int k : model.Closed() ? std::vector<int>{} : chosen) {
      if (!model.CellAt(k).shown) {
        std::fprintf(stderr, "%s%d\n", Text(TextId::CliNotOnCamera, language).c_str(), k);
        model.CancelClicked();
        return kExitUsage;
      }
    }
    for (int k : chosen) {
      if (model.Closed()) break;
      model.CellClicked(k);
    }
    if (run.Interrupted() && !model.Closed()) model.CancelClicked();
    if (!model.Closed()) model.StartCopyClicked();
    // Leaving the window ends the session when pictures remain.
    if (!model.Closed()) model.CancelClicked();
  }

  const ResultCode listing = model.ListingResult();
  const ResultCode run_result = listing != ResultOk ? listing : model.LastRunResult();
  int missing = 0;
  for (int k : chosen) {
    const Cell& cell = model.CellAt(k);
    if (run_result == ResultOk && cell.shown && cell.pending && cell.colour == CellColour::Cyan) {
      ++missing;
      std::printf("%s %d: %s\n", Text(TextId::CliCell, language).c_str(), k,
                  Text(TextId::CliMissingOnCamera, language).c_str());
    }
  }
  const int skipped = static_cast<int>(console.SkippedForSpace().size()) + missing;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  console.EndProgressLine();
  const auto text = [language](TextId id) { return Text(id, language).c_str(); };
  std::printf("%s: %s %d, %s %d, %s %d, %lld %s, %.1f %s\n", text(TextId::CliSummary),
              text(TextId::CliCopied), console.Copied(), text(TextId::CliSkipped), skipped,
              text(TextId::CliFailed), run_result != ResultOk ? 1 : 0,
              static_cast<long long>(console.CopiedBytes()), text(TextId::CliBytes), seconds,
              text(TextId::CliSeconds));
  std::fflush(stdout);

  if (run_result != ResultOk) return ExitStatusOf(run_result);
  if (run.Interrupted() && model.Closed() && console.Copied() < static_cast<int>(chosen.size())) {
    return ResultCancelled;
  }
  if (!console.SkippedForSpace().empty()) return kExitOutputFolder;
  if (missing > 0) return ResultFileQuery;
  return 0;
}

}  // namespace tovrex::cli
