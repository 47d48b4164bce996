#pragma once
// One camera session of a copy: the listing of the camera's pictures, the
// choice of the pictures to copy and the free-space test, the copy runs, and
// every end of the camera session. It reports what happens to a
// SessionObserver (session_events.h) and takes commands from its front end:
// the transfer window adapts it to its controls, tovrex-cli prints it.
//
// Everything runs on one thread. Camera exchanges and the scans over the
// cells let the front end process its events, so commands arrive in the
// middle of a listing or a run: while the session is busy, choices and
// folder changes are ignored and Cancel only asks the running operation to
// stop at its next command.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "camera/cell_number.h"
#include "camera/listing.h"
#include "camera/picture_table.h"
#include "common/message_box.h"
#include "common/result_codes.h"
#include "common/scope_exit.h"
#include "common/settings.h"
#include "link/camera_link.h"
#include "pictures/download.h"
#include "pictures/folder_inventory.h"
#include "pictures/name_pattern.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/folder_lock.h"
#include "platform/free_space.h"
#include "transfer/cell.h"
#include "transfer/session_events.h"

namespace tovrex {

// What a session does when the line is lost in the middle of a picture or
// while it lists the pictures.
enum class ReconnectMode {
  Off,   // the run ends
  Wait,  // it waits for the adapter to come back, then goes on (tovrex-cli --reconnect)
  Ask,   // a box offers to wait (Retry) or to end (Cancel); asked again after a wait in vain
};

struct ReconnectSetup {
  ReconnectMode mode = ReconnectMode::Off;
  std::chrono::seconds wait{60};  // the longest wait for the adapter and the camera
  // The path the adapter has now, nothing while it is away; by default the
  // adapter of the port's device when the session was made
  // (platform/adapter_return.h).
  std::function<std::optional<std::string>()> findAdapter;
  // Lets time pass between two looks for the adapter; by default the
  // thread sleeps.
  std::function<void(Duration)> sleep;
};

// How often a session that waits for its adapter looks for it.
inline constexpr auto kAdapterLookInterval = std::chrono::milliseconds(250);
// What the window waits after its Retry.
inline constexpr std::chrono::seconds kWindowReconnectWait{60};

struct SessionSetup {
  CopyMode mode = CopyMode::Full;
  bool htmlOutput = false;  // picture pages and the index page
  // Pictures the output folder already holds are copied again in a full
  // copy (and chosen at the start like the others); otherwise passed over.
  bool copyAgain = false;
  // Whether the output folder is looked at for pictures it already holds.
  bool lookInFolder = true;
  // JPEG files get an Exif segment after their JFIF segment.
  bool exif = false;
  // With JPEG output, every picture's camera file is kept too: both files
  // from one read, with one stem (NAME.jpg and NAME.pmp). A picture counts
  // as in the folder when both are there; a run writes the one missing.
  bool cameraFileToo = false;
  // How pictures are named below the output folder (pictures/name_pattern.h).
  std::string namePattern = kDefaultNamePattern;
  // Every picture file written gets its line in the folder's SHA256SUMS.
  bool manifest = false;
  // Every run that took the output folder ends by building its gallery
  // (gallery/gallery_build.h), still holding the folder.
  bool gallery = false;
  // The speeds the camera was looked for at (speed indices), for the message
  // of a session start that times out.
  std::vector<int> triedSpeeds = {2};
  std::string programFolder;  // free space counts here when the output folder is gone
  // Reads of the directory and of pictures end as a time-out after this many
  // replies in a row without data (camera/directory.h); 0: no bound, the
  // user stops such a read.
  int emptyReplyLimit = 0;
  // Free space of the file system of a folder (nothing when it cannot be
  // learned); DriveFreeSpace when empty.
  std::function<std::optional<FreeSpace>(const std::string& folder)> freeSpace;
  // A line lost in the middle of a picture or while listing.
  ReconnectSetup reconnect;
};

// Reply time-out of the listing, set whenever a session opens.
inline constexpr std::chrono::seconds kListingTimeout{15};
// Free bytes that must remain beside the pictures to copy.
inline constexpr std::int64_t kFreeSpaceMargin = 400;
// Bytes of the picture page and the index entry of one picture, as the total
// to copy counts them.
inline constexpr std::int64_t kHtmlBytesPerPicture = 410;

enum class SessionState {
  New,           // not opened yet
  Listing,       // the listing runs
  WaitingToRun,  // a full copy, listed nothing yet: it waits for RunFullCopy
  Choosing,      // a selective copy waits for the user's choice
  Running,       // a copy run, and in a full copy everything up to its end
  Ending,        // the commands that end the camera session are under way
  Closed,        // the session is over, the port closed
};

class CopySession : private ListingObserver, private DownloadObserver {
 public:
  // `link` (its port open, the sequence rewound), `pictures`, `settings`,
  // `observer`, `messages`, `clock` and `pump` must outlive the session,
  // which closes the port when it ends.
  CopySession(CameraLink& link, PictureTable& pictures, Settings& settings, SessionSetup setup,
              SessionObserver& observer, MessageSink& messages, Clock& clock, EventPump& pump);
  CopySession(const CopySession&) = delete;
  CopySession& operator=(const CopySession&) = delete;

  // ---- Commands
  // Opens the session: a selective copy lists the pictures at once (a failed
  // listing ends the session with Disconnect); a full copy waits for
  // RunFullCopy.
  void Open();
  // The whole full copy: listing, every picture, the end of the session.
  void RunFullCopy();
  // A selective run of the chosen cells. When nothing is left to copy
  // afterwards the session ends; otherwise it waits for the next choice.
  void StartRun();
  // During a listing or a run: stop at the next command. Otherwise: end the
  // session (Disconnect) and close the port.
  void Cancel();
  // Choices; ignored (false) while busy or for a cell that is not shown.
  bool Toggle(CellNumber cell);  // released -> chosen, chosen (or over the space) -> released
  bool Choose(CellNumber cell);
  bool Release(CellNumber cell);
  bool ChooseAll();  // every cell not yet copied
  bool ReleaseAll();
  // The output folder may have changed (the folder window, the activation of
  // the window): the totals are computed again.
  void ChangeFolder(const std::string& folder);
  void UpdateCopyTotals();
  // One pass of the copy loop over the chosen cells, without what a full
  // copy or a selective run does after it; the failure that ended it.
  Error CopySelectedPictures();

  // ---- State
  SessionState State() const { return state_; }
  bool Busy() const;
  bool Closed() const { return state_ == SessionState::Closed; }
  CopyMode Mode() const { return setup_.mode; }
  bool HtmlOutput() const { return setup_.htmlOutput; }
  const Cell& CellAt(CellNumber cell) const { return cells_[cell]; }
  // The files of each format the output folder holds of the picture of
  // `cell` (also when they are not all a run would write).
  const PictureInFolder& HoldingOf(CellNumber cell) const { return holdings_[cell]; }
  // The shown cells: they are consecutive from the first.
  CellRange ShownCells() const;
  const PictureTable& Pictures() const { return pictures_; }
  // The folder pictures go to: during a run the folder it started with, for
  // every picture, page and index entry of it; otherwise the one chosen last.
  const std::string& OutputFolder() const {
    return runFolder_ ? *runFolder_ : settings_.OutputFolder;
  }
  std::int64_t TotalCopySize() const { return totalCopySize_; }
  const std::optional<FreeSpace>& FreeDiskSpace() const { return freeDiskSpace_; }
  std::chrono::seconds DataTimeout() const { return dataTimeout_; }
  const std::string& OutputFileName() const { return outputFileName_; }
  // The failure of the listing (none until one failed) and of the last run.
  const Error& ListingResult() const { return listingResult_; }
  const Error& LastRunResult() const { return lastRun_.result; }
  const RunSummary& LastRun() const { return lastRun_; }
  // A listed picture not yet copied in this session nor in the folder before.
  bool AnyPicturePending() const;
  // A command of this session is running (further up the call stack).
  bool InCommand() const { return commandDepth_ > 0; }

 private:
  // ListingObserver
  void ListingStarted() override;
  void PictureFound(CellNumber cell, int pictureNumber) override;
  void PictureListed(CellNumber cell) override { observer_.PictureListed(cell); }
  void PictureMissing(int pictureNumber) override { observer_.PictureMissing(pictureNumber); }
  // DownloadObserver
  void OutputNamed(CellNumber cell, const std::string& file) override {
    observer_.OutputNamed(cell, file);
  }
  void BytesDone(CellNumber cell, std::int64_t received, std::int32_t expected) override {
    observer_.BytesDone(cell, received, expected);
  }
  void PictureSaved(const SavedPicture& saved) override;

  const Error& RunListing();
  // Takes the output folder for a run and finishes what an interrupted run
  // left there; false when the run cannot start (its message shown).
  bool TakeFolder();
  void CountIndexOutcome(const SavedPicture& saved);
  // Which listed pictures the output folder already holds; `underLock`: looked
  // at again once the run holds the folder.
  void TakeInventory(bool underLock = false);
  // The formats every picture of a run is kept in.
  bool WantsJpeg() const { return settings_.JpegOutput == PictureFormat::Jpeg; }
  bool WantsCameraFile() const { return !WantsJpeg() || setup_.cameraFileToo; }
  // The files of cell `cell` a run still has to write: the formats wanted
  // that the folder lacks (all of them for a picture chosen again).
  void FilesToWrite(CellNumber cell, bool& jpeg, bool& camera) const;
  void ComputeCopyTotals();
  void SetCellState(CellNumber cell, CellState state);
  bool SetChoice(CellNumber cell, CellState state);
  // The steps of the copy loop: what a run copies, one picture, one passed over.
  RunPlan PlanRun() const;
  Error CopyPicture(CellNumber cell);
  void PassOver(CellNumber cell);
  // What a run does after its pictures: the separator, a refused index
  // page's message, the gallery.
  void FinishRunFolder();
  // The ends of a camera session.
  void SendSessionEnd(bool closeFileFirst);
  void EndSessionAndClose(bool closeFileFirst);
  void CloseSession();
  // After the line was lost during picture `cell`: waits for the adapter as
  // the setup says, opens it again, lists the pictures anew and compares
  // them. ResultOk when the run may go on with `cell`; otherwise the result
  // it ends with (the lost line, or a cancel while waiting). Without a cell
  // the line was lost while listing: nothing is compared, and on ResultOk
  // the new listing waits in relisted_ to be shown (ShowListedAgain).
  Error ResumeAfterLostLine(std::optional<CellNumber> cell);
  // Fills in what the reconnect setup leaves to the defaults.
  void PrepareReconnect();
  enum class WaitOutcome { Back, TimedOut, Cancelled, OtherPictures };
  WaitOutcome WaitForCameraAgain(const std::string& device, bool compare);
  // A listing into a table of its own that shows nothing; `listing` gets its
  // result. With `compare`, true when it listed exactly the pictures of the
  // session's listing: the same numbers in the same cells, with the same
  // records; without, true when it listed, its pictures and what it found
  // kept in relisted_.
  bool SamePicturesAgain(Error& listing, bool compare);
  // The listing read during the wait becomes the session's: the cells of the
  // listing that was cut short go, the new one's are reported as a listing
  // reports them.
  void ShowListedAgain();
  // Events once per cell; false when the session ended meanwhile.
  bool PumpEvents();
  // Fixes the folder of the run until the guard is left. A folder chosen
  // meanwhile is the next run's; a run inside a run (the copy loop of a full
  // copy) keeps the outer one's folder.
  [[nodiscard]] auto FixRunFolder() {
    const bool outer = !runFolder_;
    if (outer) runFolder_ = settings_.OutputFolder;
    return ScopeExit([this, outer] {
      if (outer) runFolder_.reset();
    });
  }

  CameraLink& link_;
  PictureTable& pictures_;
  Settings& settings_;
  SessionSetup setup_;
  SessionObserver& observer_;
  MessageSink& messages_;
  Clock& clock_;
  EventPump& pump_;

  SessionState state_ = SessionState::New;
  CellArray<Cell> cells_;
  std::chrono::seconds dataTimeout_ = kListingTimeout;
  std::int64_t totalCopySize_ = 0;
  std::optional<FreeSpace> freeDiskSpace_;
  std::string outputFileName_;
  std::string inventoryFolder_;  // the folder the marks were taken in
  Error listingResult_;
  RunSummary lastRun_;
  RunSummary current_;  // the run under way
  bool saved_ = false;  // the download under way saved its picture
  // Chosen pictures the run found in the folder once it held it.
  CellArray<bool> foundUnderLock_;
  // The files of each format the folder holds of each cell's picture.
  CellArray<PictureInFolder> holdings_;
  int commandDepth_ = 0;
  // A listing read while waiting for a line lost during the session's
  // listing: its pictures, and what it found in the order it found it (a
  // picture in a cell; a directory entry without a file, with no cell).
  struct ListingStep {
    std::optional<CellNumber> cell;
    int pictureNumber = kNoPicture;
  };
  std::optional<PictureTable> relisted_;
  std::vector<ListingStep> relistedSteps_;
  FolderLock folderLock_;                 // held for the length of a run
  std::optional<std::string> runFolder_;  // the folder of the run under way
};

}  // namespace tovrex
