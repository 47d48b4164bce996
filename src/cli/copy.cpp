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
#include "transfer/finish_message.h"

namespace tovrex::cli {
namespace {

// A failed listing counts as the one failure of a copy that never ran.
void PrintSummary(const RunSummary* run, int alreadyThere, ResultCode listing, Language language,
                  double seconds) {
  const auto text = [language](TextId id) { return Text(id, language); };
  RunSummary r;
  r.failed = listing != ResultOk ? 1 : 0;
  if (run != nullptr) r = *run;
  r.alreadyThere += alreadyThere;
  std::string line = text(TextId::CliSummary) + ": " + text(TextId::CliCopied) + " " +
                     std::to_string(r.copied) + ", " + text(TextId::CliSkipped) + " " +
                     std::to_string(r.skippedNoRoom + r.notOnCamera) + ", " +
                     text(TextId::CliFailed) + " " + std::to_string(r.failed);
  if (r.alreadyThere > 0) {
    line += ", " + text(TextId::CliAlreadyThereCount) + " " + std::to_string(r.alreadyThere);
  }
  if (r.notTried > 0) line += ", " + text(TextId::CliNotTried) + " " + std::to_string(r.notTried);
  char tail[96];
  std::snprintf(tail, sizeof tail, ", %lld %s, %.1f %s", static_cast<long long>(r.copiedBytes),
                text(TextId::CliBytes).c_str(), seconds, text(TextId::CliSeconds).c_str());
  std::printf("%s%s\n", line.c_str(), tail);
}

// The finish message of the run, as the window shows it.
const char* FinishText(const RunSummary& r, Language language) {
  const std::optional<FinishMessage> finish = FinishMessageOf(r);
  return finish ? Text(finish->text, language).c_str() : nullptr;
}

}  // namespace

int RunCopy(const Options& options) {
  const Language language = LanguageOf(options.uiLanguage);
  const CopyRequest request =
      RequestOf(options, options.all ? CopyMode::Full : CopyMode::Selective);
  // What the request asks must be possible before the camera is asked.
  if (const auto problem = RequestProblem(request)) {
    std::fprintf(stderr, "tovrex-cli: %s\n", problem->c_str());
    return kExitUsage;
  }
  std::string why;
  switch (CheckOutputFolder(options.outputFolder, true, &why, language)) {
    case FolderCheck::Usable:
      break;
    case FolderCheck::Created:
      std::fprintf(stderr, "%s%s\n", Text(TextId::CliFolderCreated, language).c_str(),
                   options.outputFolder.c_str());
      break;
    case FolderCheck::NotAFolder:
    case FolderCheck::NotWritable:
    case FolderCheck::CannotCreate:
      std::fprintf(stderr, "%s%s (%s)\n", Text(TextId::CliOutputFolderError, language).c_str(),
                   options.outputFolder.c_str(), why.c_str());
      return kExitOutputFolder;
  }
  std::vector<CellNumber> chosen;
  if (options.select) chosen = *ParseCellList(*options.select);

  const auto started = std::chrono::steady_clock::now();
  SessionRun run(options);
  if (const auto status =
          run.Open(request.mode, HtmlOutputOf(request.jpegOutput, request.htmlWanted))) {
    return *status;
  }
  CopySession& session = run.Session();
  session.Open();
  int alreadyThere = 0;  // chosen by --select, passed over here
  if (options.all) {
    session.RunFullCopy();
  } else if (!session.Closed()) {
    // An interrupt that came after the listing's last command still ends it.
    if (run.Interrupted()) session.Cancel();
    for (const CellNumber k : session.Closed() ? std::vector<CellNumber>{} : chosen) {
      if (!session.CellAt(k).Shown()) {
        std::fprintf(stderr, "%s%d\n", Text(TextId::CliNotOnCamera, language).c_str(), k.Number());
        session.Cancel();
        return kExitUsage;
      }
    }
    // A chosen picture the folder already holds is passed over, unless it
    // is to be copied again.
    int toCopy = 0;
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
    if (!session.Closed() && toCopy > 0) session.StartRun();
    // Leaving ends the session when pictures remain.
    if (!session.Closed()) session.Cancel();
  }

  const RunSummary* summary = run.Console().LastRun();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  run.Console().EndProgressLine();
  if (summary != nullptr) {
    // Told once a run, however many entries it concerns.
    if (summary->indexHasNoBody) {
      std::fprintf(stderr, "%s\n", Text(TextId::IndexNotPlaced, language).c_str());
    }
    const int incomplete = summary->indexProblems + summary->pageProblems;
    if (incomplete > 0 && !summary->indexHasNoBody) {
      std::fprintf(stderr, "%s%d\n", Text(TextId::IndexIncomplete, language).c_str(), incomplete);
    }
    // Each by name, with its file.
    for (const RunSummary::Unfinished& u : summary->unfinished) {
      if (!u.page) {
        std::fprintf(stderr, "  %s\n",
                     FillText(Text(TextId::PageNotWritten, language),
                              {u.picture, u.page.path, u.page.reason})
                         .c_str());
      }
      if (u.entryMissing) {
        std::fprintf(stderr, "  %s\n",
                     FillText(Text(TextId::EntryNotWritten, language), {u.picture}).c_str());
      }
    }
    if (const char* finished = FinishText(*summary, language)) std::printf("%s\n", finished);
  }
  bool galleryFailed =
      summary != nullptr && summary->gallery && !ReportGallery(*summary->gallery, language);
  if (options.gallery && summary == nullptr && session.ListingResult() == ResultOk &&
      !run.Interrupted()) {
    // Nothing was left to copy, so no run built it: the gallery is built all the same.
    const LockedGalleryResult built = BuildGalleryLocked(options.outputFolder, language);
    galleryFailed = !built.lock || !ReportGallery(built.gallery, language);
    if (!built.lock) {
      const bool inUse = built.lock.state == FolderLockState::InUse;
      std::fprintf(stderr, "%s%s\n",
                   Text(inUse ? TextId::FolderInUse : TextId::GalleryFailed, language).c_str(),
                   inUse ? options.outputFolder.c_str() : built.lock.failure.Place().c_str());
    }
  }
  PrintSummary(summary, alreadyThere, session.ListingResult(), language, seconds);
  std::fflush(stdout);

  const ResultCode listing = session.ListingResult();
  if (listing != ResultOk) return ExitStatusOf(listing);
  if (summary == nullptr) return run.Interrupted() ? ResultCancelled : 0;
  if (summary->folderInUse) return kExitFolderInUse;
  if (summary->result != ResultOk) return ExitStatusOf(summary->result);
  if (run.Interrupted() && summary->copied < static_cast<int>(chosen.size())) {
    return ResultCancelled;
  }
  if (summary->skippedNoRoom > 0) return kExitOutputFolder;
  if (summary->notOnCamera > 0) return ResultFileQuery;
  if (summary->indexProblems > 0 || summary->pageProblems > 0 || summary->indexHasNoBody ||
      summary->separatorFailed || summary->indexRefused) {
    return kExitIndexIncomplete;
  }
  if (galleryFailed) return kExitOutputFolder;
  return 0;
}

}  // namespace tovrex::cli
