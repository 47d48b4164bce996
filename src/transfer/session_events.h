#pragma once
// What a copy session tells its front end, in the system's own terms: the
// listing, the cells and the totals, each copy run and each picture in it,
// and the end of the camera session. The transfer window turns these into
// its captions, colours and messages; tovrex-cli prints them.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "camera/cell_number.h"
#include "common/error.h"
#include "gallery/gallery_build.h"
#include "pictures/download.h"
#include "platform/free_space.h"
#include "transfer/cell.h"
#include "transfer/copy_mode.h"

namespace tovrex {

// Why the copy loop passed over a picture.
enum class SkipReason {
  NotChosen,     // the cell is not chosen (or not shown)
  NoRoom,        // chosen, but over the free space of the output folder
  AlreadyThere,  // a full copy: the folder already holds a copy of the picture
  NotOnCamera,   // the camera no longer has the picture's file
};

// Why a run whose line was lost did not go on.
enum class ResumeRefusal {
  Declined,       // the user answered Cancel to the box that offers to wait
  TimedOut,       // the adapter or the camera did not come back in time
  Cancelled,      // the cancel command came while waiting
  OtherPictures,  // the camera came back holding other pictures
};

// A copy run as it starts.
struct RunPlan {
  std::vector<CellNumber> cells;  // the cells chosen, in the order they are copied
  std::int64_t totalBytes = 0;
  std::optional<FreeSpace> freeSpace;  // nothing: unknown
};

// A copy run as it ended.
struct RunSummary {
  CopyMode mode = CopyMode::Full;
  // The failure that ended the run (of the last picture attempted, or of
  // taking the output folder: another copy holding it, or its lock); none
  // when all went well.
  Error result;
  int copied = 0;
  std::int64_t copiedBytes = 0;
  int skippedNoRoom = 0;
  int alreadyThere = 0;
  int notOnCamera = 0;
  int failed = 0;        // 0 or 1: a failure ends the run
  int notTried = 0;      // chosen pictures after a failure
  int picturesLeft = 0;  // listed pictures not yet copied in this session
  // Index entries that could not be placed or written, and picture pages
  // that could not be written, among the pictures copied (and those an
  // interrupted run had left, finished now).
  int indexProblems = 0;
  int pageProblems = 0;
  // Pictures whose lines could not be added to the checksum list SHA256SUMS
  // (the next run into the folder adds them).
  int manifestProblems = 0;
  // Those pictures by name, with what is missing: the page (its failure,
  // naming the page's file) or the entry. A missing page is written by the
  // next run into the folder.
  struct Unfinished {
    std::string picture;
    FileResult page;            // ok when the page is there
    bool entryMissing = false;  // its entry failed (its message was shown)
    FileResult manifest;        // ok when its checksum lines are in the list
  };
  std::vector<Unfinished> unfinished;
  // The index page has no line that starts with "<BODY": it was kept as it
  // is and the run's entries could not be placed in it.
  bool indexHasNoBody = false;
  // The index page is a link out of the output folder or to a file of
  // another user: it was not read and nothing was added (told once a run).
  bool indexRefused = false;
  // The run's separator could not be added to the index page (its message
  // was shown).
  bool separatorFailed = false;
  // Nothing left to copy: the camera session has been ended.
  bool sessionEnded = false;
  // The gallery built at the end of the run (the session's gallery choice).
  std::optional<GalleryResult> gallery;
};

class SessionObserver {
 public:
  virtual ~SessionObserver() = default;

  // The listing.
  virtual void ListingStarted() {}
  // Cell `cell` holds the camera's picture `pictureNumber`; it is shown, in
  // its first state (chosen in a full copy), and its record is read next.
  virtual void PictureFound(CellNumber /*cell*/, int /*pictureNumber*/) {}
  // The record of cell `cell` has been read (see the session's pictures).
  virtual void PictureListed(CellNumber /*cell*/) {}
  // A directory entry without a file on the camera: passed over, no cell.
  virtual void PictureMissing(int /*pictureNumber*/) {}
  // The listing is over: no failure, or the failure after its message was shown.
  virtual void ListingEnded(const Error& /*result*/) {}

  // Cells and totals.
  virtual void CellChanged(CellNumber /*cell*/, const Cell& /*state*/) {}
  // The totals are being computed afresh: the free space of the folder now.
  virtual void FreeSpaceRead(const std::optional<FreeSpace>& /*free*/) {}
  // The chosen pictures, as far as the scan has come, need more room than
  // the folder has; once for every shown cell from there on.
  virtual void BeyondFreeSpace(CellNumber /*cell*/) {}
  // The bytes of the chosen pictures still to copy.
  virtual void TotalChanged(std::int64_t /*totalBytes*/) {}

  // A copy run.
  virtual void RunStarted(const RunPlan& /*plan*/) {}
  virtual void PictureStarted(CellNumber /*cell*/) {}
  // The file of the current attempt (a new one after a length mismatch).
  virtual void OutputNamed(CellNumber /*cell*/, const std::string& /*file*/) {}
  virtual void BytesDone(CellNumber /*cell*/, std::int64_t /*received*/,
                         std::int32_t /*expected*/) {}
  virtual void PictureSaved(const SavedPicture& /*saved*/) {}
  virtual void PictureSkipped(CellNumber /*cell*/, SkipReason /*reason*/) {}
  // The failure's message has been shown; the run stops here.
  virtual void PictureFailed(CellNumber /*cell*/, const Error& /*result*/) {}
  virtual void RunEnded(const RunSummary& /*summary*/) {}

  // A lost line and the wait for it to come back (when the session is set
  // up to wait). The line was lost during picture `cell` (its partial file
  // deleted), or while the pictures were listed (no cell: the session's
  // start, the directory or a picture's record); its message has been shown.
  virtual void ConnectionLost(std::optional<CellNumber> /*cell*/) {}
  // Waiting for the adapter on `device` (its path when the line was lost):
  // at the start of the wait and whenever the whole seconds left change.
  virtual void WaitingForCamera(const std::string& /*device*/, std::chrono::seconds /*left*/) {}
  // The adapter is open again on `device`; the listing is read anew.
  virtual void CameraBack(const std::string& /*device*/) {}
  // The camera holds the same pictures: the run goes on with `cell`, from its
  // first block. After a line lost while listing (no cell): the pictures
  // have been listed anew, and the listing's events follow.
  virtual void RunResumed(std::optional<CellNumber> /*cell*/) {}
  // The run does not go on; it ends as after a lost line.
  virtual void ResumeRefused(ResumeRefusal /*why*/) {}

  // The camera session is over and the port closed.
  virtual void SessionClosed() {}
};

}  // namespace tovrex
