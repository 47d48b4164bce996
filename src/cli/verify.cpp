// tovrex-cli verify: the picture files of the folder of --out checked
// against the folder's SHA256SUMS (each listed file read whole; every
// picture file of the folder must be listed), or, with --device or --port,
// every picture of the camera that has files in the folder read again and
// compared with them (a camera file byte for byte, a JPEG file by the
// camera's stream after its header). What differs goes to standard output,
// each file by name, then a summary; exit status 65 when anything differs.
// Nothing in the folder is written.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "camera/session.h"
#include "cli/commands.h"
#include "cli/progress_line.h"
#include "cli/session_run.h"
#include "common/texts.h"
#include "gallery/gallery_build.h"
#include "pictures/camera_compare.h"
#include "pictures/download.h"
#include "pictures/manifest.h"
#include "pictures/manifest_check.h"
#include "platform/file_safety.h"
#include "platform/terminal.h"

namespace tovrex::cli {
namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Compares the folder with its list without a camera. A missing folder, a missing list and an
// unreadable list are told apart before any file is reported.
int VerifyManifest(const Options& options) {
  const Language language = LanguageOf(options.uiLanguage);
  const auto text = [language](TextId id) { return Text(id, language); };
  // A folder that is not there holds no list either: it is named as missing.
  FileIdentity folder;
  if (IsMissingFile(IdentityOf(options.outputFolder, folder))) {
    std::fprintf(stderr, "%s%s (%s)\n", text(TextId::CliOutputFolderError).c_str(),
                 options.outputFolder.c_str(), text(TextId::OutputFolderMissing).c_str());
    return kExitOutputFolder;
  }
  const ManifestCheck check = CheckManifest(options.outputFolder, IsGalleryFolder);
  if (!check.read) {
    // The path is tested as well, because another missing file would not mean that the folder has
    // no list.
    if (IsMissingFile(check.read) && check.read.path.ends_with(kManifestName)) {
      std::fprintf(stderr, "%s%s\n", text(TextId::CliNoManifest).c_str(),
                   options.outputFolder.c_str());
      return kExitNoManifest;
    }
    std::fprintf(stderr, "%s%s\n", text(TextId::CliManifestUnreadable).c_str(),
                 check.read.Place().c_str());
    return kExitOutputFolder;
  }
  // Malformed lines do not stop the check; they are told on standard error, which keeps standard
  // output for the files and the summary.
  if (check.malformed > 0) {
    std::fprintf(
        stderr, "%s\n",
        FillText(text(TextId::CliManifestMalformed), {std::to_string(check.malformed)}).c_str());
  }
  // No separator is put between text and name, so the text has to end with its own.
  const auto each = [&](TextId what, const std::vector<std::string>& files) {
    for (const std::string& file : files) std::printf("%s%s\n", text(what).c_str(), file.c_str());
  };
  each(TextId::CliManifestChanged, check.changed);
  each(TextId::CliManifestMissing, check.missing);
  each(TextId::CliManifestUnlisted, check.unlisted);
  std::printf(
      "%s\n",
      FillText(text(TextId::CliManifestSummary),
               {std::to_string(check.same.size()), std::to_string(check.changed.size()),
                std::to_string(check.missing.size()), std::to_string(check.unlisted.size())})
          .c_str());
  std::fflush(stdout);
  return check.Differs() ? kExitDiffers : 0;
}

// The picture being read again, on standard error: its name, and on a
// terminal its progress.
class ReadConsole final : public ComparisonObserver {
 public:
  ReadConsole(const PictureTable& pictures, Language language, bool quiet)
      : pictures_(pictures), language_(language), quiet_(quiet), terminal_(IsTerminal(stderr)) {}
  // Ends a progress line still open, so that whatever is printed after the comparison starts on a
  // fresh line.
  ~ReadConsole() override { EndLine(); }

  // Has to come before the first PictureRead, since the total and the start time of the whole run
  // are fixed here.
  void ReadsPlanned(const std::vector<CellNumber>& cells) override {
    pictures_count_ = static_cast<int>(cells.size());
    for (const CellNumber cell : cells) runBytes_ += pictures_[cell].FileSize();
    runStart_ = std::chrono::steady_clock::now();
  }
  void PictureRead(CellNumber cell) override {
    // The bytes of the previous picture are added when the next one begins; at the first picture
    // this adds 0. With pictures of 1000 and 2000 bytes, runBytes_ is 3000; when 500 bytes of the
    // second have come, doneBytes_ is 1000 and the progress line gets 1500 of 3000.
    doneBytes_ += pictureBytes_;
    pictureBytes_ = 0;
    ++picture_;
    pictureStart_ = std::chrono::steady_clock::now();
    if (quiet_) return;
    EndLine();
    std::fprintf(
        stderr, "%s %s %d (%s %d, %d %s)\n", Text(TextId::CliVerifyReading, language_).c_str(),
        Text(TextId::CliCell, language_).c_str(), cell.Number(),
        Text(TextId::CliPictureNumber, language_).c_str(), pictures_[cell].number,
        static_cast<int>(pictures_[cell].FileSize()), Text(TextId::CliBytes, language_).c_str());
    std::fflush(stderr);
  }
  void BytesDone(CellNumber, std::int64_t received, std::int32_t expected) override {
    // Noted even when nothing is drawn, because PictureRead adds it to the run's count.
    pictureBytes_ = received;
    if (quiet_ || !terminal_) return;
    Progress p;
    p.received = received;
    p.expected = expected;
    p.pictureSeconds = SecondsSince(pictureStart_);
    p.picture = picture_;
    p.pictures = pictures_count_;
    p.runDone = doneBytes_ + received;
    p.runTotal = runBytes_;
    p.runSeconds = SecondsSince(runStart_);
    std::fprintf(stderr, "\r  %s\x1b[K", ProgressLine(p, language_).c_str());
    std::fflush(stderr);
    open_ = true;
  }
  void EndLine() {
    if (!open_) return;
    std::fputc('\n', stderr);
    open_ = false;
  }

 private:
  const PictureTable& pictures_;
  const Language language_;
  const bool quiet_;
  const bool terminal_;
  // A progress line without its newline is on the terminal.
  bool open_ = false;
  int pictures_count_ = 0;  // to be read
  int picture_ = 0;         // the one being read, from 1
  std::int64_t runBytes_ = 0;
  // Bytes of the pictures before the current one.
  std::int64_t doneBytes_ = 0;
  // Bytes received so far of the current one.
  std::int64_t pictureBytes_ = 0;
  std::chrono::steady_clock::time_point runStart_;
  std::chrono::steady_clock::time_point pictureStart_;
};

// Lists the camera's pictures through a session, then compares them with the folder over the same
// link. The link and the session are finished before the first result is printed, and the exit
// status is chosen last.
int VerifyWithCamera(const Options& options) {
  const Language language = LanguageOf(options.uiLanguage);
  const auto text = [language](TextId id) { return Text(id, language); };
  SessionRun run(options);
  if (const auto status = run.Open(CopyMode::Selective, false, false)) return *status;
  CopySession& session = run.Session();
  session.Open();
  // A session that is closed right after opening has no list to compare; its listing result
  // becomes the exit status.
  if (session.Closed()) return ExitStatusOf(session.ListingResult());
  // An interrupt during the listing ends here, before pictures are read again.
  if (run.Interrupted()) {
    session.Cancel();
    return ResultCancelled;
  }
  // From here the link is used directly, so an interrupt must stop just the running command; the
  // session is still needed for the table and the closing steps below.
  run.InterruptStopsCommand();
  CameraComparison compared;
  {
    // The inner block ends the console's life right after the comparison, and its destructor
    // closes the progress line before anything else is printed.
    ReadConsole console(session.Pictures(), language, options.quiet);
    ComparisonContext context{run.Link(),         session.Pictures(), options.outputFolder,
                              options.uiLanguage, run.Messages(),     console};
    context.dataTimeout = kDownloadTimeout;
    context.emptyReplyLimit = options.emptyReplies;
    compared = CompareWithCamera(context);
  }
  // A read that was stopped leaves a file open on the camera.
  run.Link().ClearCancel();
  // These closing steps stand before the test of the folder, so they also run when the function
  // returns early there.
  EndSessionCloseFile(run.Link());
  session.Cancel();
  if (!compared.folder) {
    std::fprintf(stderr, "%s%s\n", text(TextId::CliOutputFolderError).c_str(),
                 compared.folder.Place().c_str());
    return kExitOutputFolder;
  }

  int same = 0;
  int differ = 0;
  int notInFolder = 0;
  const PictureTable& t = session.Pictures();
  for (const PictureComparison& p : compared.pictures) {
    // The Same case keeps this text and just counts.
    TextId what = TextId::CliVerifySame;
    switch (p.match) {
      case PictureMatch::Same:
        ++same;
        break;
      case PictureMatch::Differs:
        what = TextId::CliVerifyDiffers;
        ++differ;
        break;
      case PictureMatch::NotInFolder:
        what = TextId::CliVerifyNotInFolder;
        ++notInFolder;
        break;
      // Counted with the differing pictures, so the summary has no number of its own for it: two
      // that differ and one no longer on the camera give 3.
      case PictureMatch::NotOnCamera:
        what = TextId::CliVerifyNotOnCamera;
        ++differ;
        break;
    }
    std::string line = text(TextId::CliCell) + " " + std::to_string(p.cell.Number()) + " (" +
                       text(TextId::CliPictureNumber) + " " + std::to_string(t[p.cell].number) +
                       "): " + text(what);
    for (std::size_t i = 0; i < p.files.size(); ++i) {
      line += (i == 0 ? "  " : ", ") + p.files[i].path;
      // One picture can have several files of which only some differ, so here each file gets its
      // own verdict; for the other matches the picture's verdict covers them.
      if (p.match == PictureMatch::Differs) {
        line +=
            " (" + text(p.files[i].same ? TextId::CliVerifySame : TextId::CliVerifyDiffers) + ")";
      }
    }
    std::printf("%s\n", line.c_str());
  }
  for (const std::string& file : compared.onlyInFolder) {
    std::printf("%s%s\n", text(TextId::CliVerifyOnlyInFolder).c_str(), file.c_str());
  }
  std::printf("%s\n",
              FillText(text(TextId::CliVerifySummary),
                       {std::to_string(same), std::to_string(differ), std::to_string(notInFolder),
                        std::to_string(compared.onlyInFolder.size())})
                  .c_str());
  std::fflush(stdout);
  // The order sets the priority: a failure outweighs an interrupt, and both outweigh differences,
  // because an incomplete comparison must not pass for a finished one. The summary above has been
  // printed in any case.
  if (compared.failure) return ExitStatusOf(compared.failure);
  if (run.Interrupted()) return ResultCancelled;
  // Pictures without a file and files without a picture count as differences too.
  const bool differs = differ > 0 || notInFolder > 0 || !compared.onlyInFolder.empty();
  return differs ? kExitDiffers : 0;
}

}  // namespace

int RunVerify(const Options& options) {
  return options.withCamera ? VerifyWithCamera(options) : VerifyManifest(options);
}

}  // namespace tovrex::cli
