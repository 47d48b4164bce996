// tovrex-cli copy: the full copy (--all) or one selective run of the cells of
// --select, into --out as JPEG or camera files. The pictures being copied,
// their progress and problems go to standard error; the closing summary goes
// to standard output. Ctrl-C stops the run at its next command; the partial
// file is deleted.
#include <chrono>
#include <cstdio>

#include "cli/commands.h"
#include "cli/gallery_report.h"
#include "cli/session_run.h"
#include "transfer/copy_request.h"

namespace tovrex::cli {
namespace {

// What the options ask must be possible before the camera is asked: the
// request itself, and an output folder that takes pictures (made when it is
// missing). An exit status when not.
std::optional<int> RefusedBeforeTheCamera(const Options& options, const CopyRequest& request,
                                          Language language) {
  if (const Error problem = RequestProblem(request)) {
    std::fprintf(stderr, "tovrex-cli: %s\n", problem.reason.c_str());
    return ExitStatusOf(problem);
  }
  std::string why;
  switch (CheckOutputFolder(options.outputFolder, true, &why, language)) {
    case FolderCheck::Usable:
      return std::nullopt;
    case FolderCheck::Created:
      std::fprintf(stderr, "%s%s\n", Text(TextId::CliFolderCreated, language).c_str(),
                   options.outputFolder.c_str());
      return std::nullopt;
    case FolderCheck::NotAFolder:
    case FolderCheck::NotWritable:
    case FolderCheck::CannotCreate:
      break;
  }
  std::fprintf(stderr, "%s%s (%s)\n", Text(TextId::CliOutputFolderError, language).c_str(),
               options.outputFolder.c_str(), why.c_str());
  return kExitOutputFolder;
}

// --select: every cell must be on the camera; those the folder holds already
// are passed over (counted in `alreadyThere`) unless --copy-again, the others
// chosen. The session has ended when an interrupt came meanwhile. An exit
// status when a cell is not on the camera.
std::optional<int> ChooseCells(CopySession& session, const SessionRun& run,
                               const std::vector<CellNumber>& chosen, const Options& options,
                               int& alreadyThere, int& toCopy) {
  const Language language = run.TheLanguage();
  // An interrupt that came after the listing's last command still ends it.
  if (run.Interrupted()) session.Cancel();
  for (const CellNumber k : session.Closed() ? std::vector<CellNumber>{} : chosen) {
    if (!session.CellAt(k).Shown()) {
      std::fprintf(stderr, "%s%d\n", Text(TextId::CliNotOnCamera, language).c_str(), k.Number());
      session.Cancel();
      return kExitUsage;
    }
  }
  for (const CellNumber k : chosen) {
    if (session.Closed()) break;
    const std::string& there = session.CellAt(k).file;
    if (!there.empty() && !options.copyAgain) {
      ++alreadyThere;
      if (!options.quiet) {
        std::fprintf(stderr, "%s %d: %s%s\n", Text(TextId::CliCell, language).c_str(), k.Number(),
                     Text(TextId::CliAlreadyThere, language).c_str(), there.c_str());
      }
      continue;
    }
    if (session.Choose(k)) ++toCopy;
  }
  if (run.Interrupted() && !session.Closed()) session.Cancel();
  return std::nullopt;
}

// The gallery a copy asked for: the run's own, or, when nothing was left to
// copy so that no run built it, one built now. False when it failed.
bool GalleryOfTheCopy(const RunSummary* summary, const CopySession& session, const SessionRun& run,
                      const Options& options) {
  const Language language = run.TheLanguage();
  if (summary != nullptr && summary->gallery) return ReportGallery(*summary->gallery, language);
  if (!options.gallery || summary != nullptr || session.ListingResult() || run.Interrupted()) {
    return true;
  }
  const LockedGalleryResult built = BuildGalleryLocked(options.outputFolder, language);
  if (!built.lock) {
    const bool inUse = built.lock.state == FolderLockState::InUse;
    std::fprintf(stderr, "%s%s\n",
                 Text(inUse ? TextId::FolderInUse : TextId::GalleryFailed, language).c_str(),
                 inUse ? options.outputFolder.c_str() : built.lock.failure.Place().c_str());
    return false;
  }
  return ReportGallery(built.gallery, language);
}

// The exit status of a copy: its first failure, then what it left undone.
int CopyExitStatus(const CopySession& session, const RunSummary* summary, bool interrupted,
                   std::size_t chosen, bool galleryFailed) {
  if (session.ListingResult()) return ExitStatusOf(session.ListingResult());
  if (summary == nullptr) return interrupted ? ResultCancelled : 0;
  if (summary->result) return ExitStatusOf(summary->result);
  if (interrupted && summary->copied < static_cast<int>(chosen)) return ResultCancelled;
  if (summary->skippedNoRoom > 0) return kExitOutputFolder;
  if (summary->notOnCamera > 0) return ResultFileQuery;
  if (summary->indexProblems > 0 || summary->pageProblems > 0 || summary->indexHasNoBody ||
      summary->separatorFailed || summary->indexRefused || summary->manifestProblems > 0) {
    return kExitIndexIncomplete;
  }
  if (galleryFailed) return kExitOutputFolder;
  return 0;
}

}  // namespace

int RunCopy(const Options& options) {
  const Language language = LanguageOf(options.uiLanguage);
  const CopyRequest request =
      RequestOf(options, options.all ? CopyMode::Full : CopyMode::Selective);
  if (const auto refused = RefusedBeforeTheCamera(options, request, language)) return *refused;
  std::vector<CellNumber> chosen;
  if (options.select) chosen = *ParseCellList(*options.select);

  const auto started = std::chrono::steady_clock::now();
  SessionRun run(options);
  if (const auto status =
          run.Open(request.mode, HtmlOutputOf(request.format, request.htmlWanted))) {
    return *status;
  }
  CopySession& session = run.Session();
  session.Open();
  int alreadyThere = 0;  // chosen by --select, passed over here
  if (options.all) {
    session.RunFullCopy();
  } else if (!session.Closed()) {
    int toCopy = 0;
    if (const auto status = ChooseCells(session, run, chosen, options, alreadyThere, toCopy)) {
      return *status;
    }
    if (!session.Closed() && toCopy > 0) session.StartRun();
    // Leaving ends the session when pictures remain.
    if (!session.Closed()) session.Cancel();
  }

  CopyConsole& console = run.Console();
  const RunSummary* summary = console.LastRun();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  console.EndProgressLine();
  if (summary != nullptr) console.ReportRunEnd(*summary);
  const bool galleryFailed = !GalleryOfTheCopy(summary, session, run, options);
  console.PrintSummary(summary, alreadyThere, session.ListingResult(), took);
  return CopyExitStatus(session, summary, run.Interrupted(), chosen.size(), galleryFailed);
}

}  // namespace tovrex::cli
