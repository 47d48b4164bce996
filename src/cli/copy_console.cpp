/*
 * Turns the events of a copy run into console text: progress and problems on the error stream, the
 * finish message and closing summary on the output stream. RunStarted sets the run's totals, the
 * picture events advance them, and BytesDone draws them as a line that is rewritten in place. That
 * line has no line break, so lineOpen_ records it and other output ends it first. RunEnded only
 * stores the summary; ReportRunEnd and PrintSummary print later. When the connection drops, the
 * wait is timed so that it doesn't count in the run's rate.
 */
#include "cli/copy_console.h"

#include "cli/progress_line.h"
#include "platform/terminal.h"
#include "transfer/finish_message.h"

namespace tovrex::cli {
namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Whether the error stream is a terminal is settled once here; it decides between redrawn lines
// and plain ones.
CopyConsole::CopyConsole(Language language, bool quiet, std::FILE* out, std::FILE* err)
    : language_(language), quiet_(quiet), out_(out), err_(err), terminal_(IsTerminal(err)) {}

// Does nothing when no progress line is open, so callers need not check first.
void CopyConsole::EndProgressLine() {
  if (!lineOpen_) return;
  std::fputc('\n', err_);
  std::fflush(err_);
  lineOpen_ = false;
}

std::string CopyConsole::CellText(CellNumber cell) const {
  const Picture& picture = session_->Pictures()[cell];
  return Text(TextId::CliCell, language_) + " " + std::to_string(cell.Number()) + " (" +
         Text(TextId::CliPictureNumber, language_) + " " + std::to_string(picture.number) + ", " +
         std::to_string(picture.FileSize()) + " " + Text(TextId::CliBytes, language_) + ")";
}

// Doesn't look at quiet_: problems are printed with --quiet too.
void CopyConsole::Problem(const std::string& line) {
  EndProgressLine();
  std::fprintf(err_, "%s\n", line.c_str());
  std::fflush(err_);
}

void CopyConsole::PictureMissing(int pictureNumber) {
  Problem(Text(TextId::CliPicture, language_) + " " + std::to_string(pictureNumber) + ": " +
          Text(TextId::CliNoFileForPicture, language_));
}

void CopyConsole::RunStarted(const RunPlan& plan) {
  runStart_ = std::chrono::steady_clock::now();
  runBytes_ = 0;
  // The total is made of the listed file sizes, the same figures PictureSaved adds to doneBytes_.
  for (const CellNumber cell : plan.cells) runBytes_ += session_->Pictures()[cell].FileSize();
  doneBytes_ = 0;
  runPictures_ = static_cast<int>(plan.cells.size());
  picturesDone_ = 0;
  if (!plan.freeSpace) {
    // unknownSpaceTold_ isn't reset at a run's start, so later runs on this console don't repeat
    // the notice.
    if (!unknownSpaceTold_) Problem(Text(TextId::CliFreeSpaceUnknown, language_));
    unknownSpaceTold_ = true;
  }
  if (quiet_) return;
  EndProgressLine();
  const std::string free = plan.freeSpace ? std::to_string(plan.freeSpace->freeBytes) + " " +
                                                Text(TextId::CliBytes, language_)
                                          : Text(TextId::FreeSpaceUnknown, language_);
  std::fprintf(err_, "%s %s, %s %lld %s\n", Text(TextId::lblFree, language_).c_str(), free.c_str(),
               Text(TextId::lblTotSize, language_).c_str(), static_cast<long long>(plan.totalBytes),
               Text(TextId::CliBytes, language_).c_str());
  std::fflush(err_);
}

void CopyConsole::PictureStarted(CellNumber) {
  announced_ = false;
  pictureBytes_ = 0;
}

// Clearing announced_ makes the next BytesDone print the copying line again, with this file name,
// and the attempt's clock starts afresh.
void CopyConsole::OutputNamed(CellNumber, const std::string& file) {
  // A new attempt at the current picture.
  file_ = file;
  announced_ = false;
  pictureBytes_ = 0;
  attemptStart_ = std::chrono::steady_clock::now();
}

void CopyConsole::BytesDone(CellNumber cell, std::int64_t received, std::int32_t expected) {
  if (session_ == nullptr || quiet_) return;
  // The copying line waits for the first progress report of an attempt, when file_ has been set by
  // OutputNamed.
  if (!announced_) {
    announced_ = true;
    EndProgressLine();
    std::fprintf(err_, "%s %s -> %s\n", Text(TextId::CliCopying, language_).c_str(),
                 CellText(cell).c_str(), file_.c_str());
    std::fflush(err_);
  }
  pictureBytes_ = received;
  // Without a terminal the copying line is all that is shown, as a redrawn line would fill a log
  // with control codes.
  if (!terminal_) return;
  Progress p;
  p.received = received;
  p.expected = expected;
  p.pictureSeconds = SecondsSince(attemptStart_);
  // With pictures of 40000 and 60000 bytes, the first saved and 15000 received of the second, this
  // shows picture 2 of 2 and 55000 of 100000 bytes in the run.
  p.picture = picturesDone_ + 1;
  p.pictures = runPictures_;
  p.runDone = doneBytes_ + received;
  p.runTotal = runBytes_;
  p.runSeconds = SecondsSince(runStart_);
  // The carriage return goes back to the line's start and the escape sequence erases to its end,
  // so a shorter text leaves nothing of a longer one behind.
  std::fprintf(err_, "\r  %s\x1b[K", ProgressLine(p, language_).c_str());
  std::fflush(err_);
  lineOpen_ = true;
}

void CopyConsole::PictureSaved(const SavedPicture& saved) {
  ++picturesDone_;
  // Adds the listed size rather than the bytes received, so the run's progress stays in step with
  // runBytes_.
  if (session_ != nullptr && saved.cell) doneBytes_ += session_->Pictures()[*saved.cell].FileSize();
  // A warning: the picture is saved all the same.
  for (const FileResult& undated : saved.undated) {
    Problem(Text(TextId::ShotTimeNotGiven, language_) + undated.Place());
  }
  if (quiet_) return;
  EndProgressLine();
  const std::string files =
      saved.cameraFile.empty() ? saved.file : saved.file + " " + saved.cameraFile;
  std::fprintf(err_, "  %s %s\n", Text(TextId::CliCopied, language_).c_str(), files.c_str());
  std::fflush(err_);
}

void CopyConsole::PictureSkipped(CellNumber cell, SkipReason reason) {
  if (session_ == nullptr) return;
  switch (reason) {
    case SkipReason::NotChosen:
      return;
    case SkipReason::NoRoom:
      Problem(CellText(cell) + ": " + Text(TextId::CliSkippedNoSpace, language_));
      return;
    case SkipReason::NotOnCamera:
      // A missing picture still uses up its place in the count: if the first of three is missing,
      // the next is shown as picture 2.
      ++picturesDone_;
      Problem(CellText(cell) + ": " + Text(TextId::CliMissingOnCamera, language_));
      return;
    case SkipReason::AlreadyThere:
      if (!quiet_) {
        EndProgressLine();
        std::fprintf(err_, "%s: %s%s\n", CellText(cell).c_str(),
                     Text(TextId::CliAlreadyThere, language_).c_str(),
                     session_->CellAt(cell).file.c_str());
        std::fflush(err_);
      }
      return;
  }
}

// Doesn't end an open progress line itself; RunCopy calls EndProgressLine before it. The lines
// appear with --quiet as well.
void CopyConsole::ReportRunEnd(const RunSummary& summary) {
  // Told once a run, however many entries it concerns.
  if (summary.indexHasNoBody) {
    std::fprintf(err_, "%s\n", Text(TextId::IndexNotPlaced, language_).c_str());
  }
  const int incomplete = summary.indexProblems + summary.pageProblems;
  // When the index has no body, the line above has already told why entries are missing, so the
  // count is left out.
  if (incomplete > 0 && !summary.indexHasNoBody) {
    std::fprintf(err_, "%s%d\n", Text(TextId::IndexIncomplete, language_).c_str(), incomplete);
  }
  // Each by name, with its file.
  for (const RunSummary::Unfinished& u : summary.unfinished) {
    // A FileResult tests false when its write failed, so each of these branches reports a failure.
    // One picture can produce all three lines.
    if (!u.page) {
      std::fprintf(
          err_, "  %s\n",
          FillText(Text(TextId::PageNotWritten, language_), {u.picture, u.page.path, u.page.reason})
              .c_str());
    }
    if (u.entryMissing) {
      std::fprintf(err_, "  %s\n",
                   FillText(Text(TextId::EntryNotWritten, language_), {u.picture}).c_str());
    }
    if (!u.manifest) {
      std::fprintf(err_, "%s\n",
                   FillText(Text(TextId::ManifestNotWritten, language_),
                            {u.picture, u.manifest.path, u.manifest.reason})
                       .c_str());
    }
  }
  if (const std::optional<FinishMessage> finish = FinishMessageOf(summary)) {
    std::fprintf(out_, "%s\n", Text(finish->text, language_).c_str());
  }
}

void CopyConsole::PrintSummary(const RunSummary* run, int alreadyThere, const Error& listing,
                               std::chrono::duration<double> took) {
  const auto text = [this](TextId id) { return Text(id, language_); };
  RunSummary r;
  // Without a run, a failed listing counts as one failure. With a run, the next line replaces the
  // whole summary, this count included.
  r.failed = listing ? 1 : 0;
  if (run != nullptr) r = *run;
  // Adds the cells passed over before the run to those the run itself found: 3 and 2 give 5.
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
  // snprintf cuts a tail that is longer than the buffer instead of writing past it.
  std::snprintf(tail, sizeof tail, ", %lld %s, %.1f %s", static_cast<long long>(r.copiedBytes),
                text(TextId::CliBytes).c_str(), took.count(), text(TextId::CliSeconds).c_str());
  std::fprintf(out_, "%s%s\n", line.c_str(), tail);
  std::fflush(out_);
}

// Keeps a copy of the summary, so reporting after the run doesn't depend on the caller's object.
void CopyConsole::RunEnded(const RunSummary& summary) {
  EndProgressLine();
  last_ = summary;
  ran_ = true;
}

}  // namespace tovrex::cli

namespace tovrex::cli {

void CopyConsole::ConnectionLost(std::optional<CellNumber>) {
  EndProgressLine();
  lostAt_ = std::chrono::steady_clock::now();
  // Zero marks that no wait has been reported yet; WaitingForCamera takes its first call's seconds
  // as the full length.
  waitLength_ = std::chrono::seconds{0};
}

void CopyConsole::WaitingForCamera(const std::string& device, std::chrono::seconds left) {
  const bool first = waitLength_.count() == 0;
  if (first) waitLength_ = left;
  const std::string line =
      FillText(Text(TextId::ReconnectWaiting, language_), {device, std::to_string(left.count())});
  if (terminal_ && !quiet_) {
    // One line, redrawn as the seconds go.
    std::fprintf(err_, "\r%s\x1b[K", line.c_str());
    std::fflush(err_);
    lineOpen_ = true;
    return;
  }
  // In a pipe or a log: the start, then every ten seconds (with --quiet the start alone).
  if (first || (!quiet_ && left.count() % 10 == 0 && left != waitLength_)) {
    Problem(line);
  }
}

void CopyConsole::CameraBack(const std::string& device) {
  EndProgressLine();
  if (quiet_) return;
  std::fprintf(err_, "%s\n", FillText(Text(TextId::ReconnectBack, language_), {device}).c_str());
  std::fflush(err_);
}

// Moves the run's start forward by the time since ConnectionLost. Started at 0 s, lost at 100 s
// and resumed at 130 s, the run counts 110 s at 140 s.
void CopyConsole::RunResumed(std::optional<CellNumber> cell) {
  // The wait is no time of the line's: the run's rate leaves it out.
  runStart_ += std::chrono::steady_clock::now() - lostAt_;
  if (quiet_) return;
  const std::string line =
      cell ? FillText(Text(TextId::ReconnectResumed, language_), {std::to_string(cell->Number())})
           : Text(TextId::ReconnectListed, language_);
  std::fprintf(err_, "%s\n", line.c_str());
  std::fflush(err_);
}

void CopyConsole::ResumeRefused(ResumeRefusal why) {
  EndProgressLine();
  // Other refusals print no message here. The time-out names the full wait, which waitLength_ has
  // held since the first waiting report.
  if (why != ResumeRefusal::TimedOut) return;
  Problem(
      FillText(Text(TextId::ReconnectTimedOut, language_), {std::to_string(waitLength_.count())}));
}

}  // namespace tovrex::cli
