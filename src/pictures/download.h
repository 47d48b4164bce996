#pragma once
// The copy of one picture from the camera into the output folder, as a JPEG
// file or as a byte-for-byte camera file, streamed block by block.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "camera/cell_number.h"
#include "camera/picture_table.h"
#include "common/error.h"
#include "common/message_box.h"
#include "common/settings.h"
#include "link/camera_link.h"
#include "photoindex/index_page.h"
#include "platform/clock.h"
#include "platform/file_safety.h"

namespace tovrex {

// A picture saved by a download (or finished by the folder's recovery).
struct SavedPicture {
  std::optional<CellNumber> cell;  // nothing for a picture an interrupted run had saved
  std::string file;                // name of the picture file, without folder
  std::string page;                // name of its page; empty when HTML output is off
  // With HTML output on: ok when the page was written, else the failure that
  // kept it from being written (no message was shown for it).
  FileResult pageResult;
  // With HTML output on: what became of the picture's index entry (Failed:
  // its message was shown); nothing when HTML output is off.
  std::optional<IndexOutcome> entry;
  // The files (picture, page) that could not be given the shot time: each
  // failure names its file; they keep the time of the copy. A warning only.
  std::vector<FileResult> undated;
  // The page and the entry are both there (or were not asked for).
  bool Complete() const { return pageResult.ok && (!entry || *entry == IndexOutcome::Added); }
};

// What a download reports while it runs, in the system's own terms; how it
// is shown is the front end's affair. Every report does nothing by default.
class DownloadObserver {
 public:
  virtual ~DownloadObserver() = default;
  // An attempt writes the picture under `file` (name without folder). A
  // repeated attempt after a length mismatch gets a new name; so does a file
  // whose name another program took before it was complete.
  virtual void OutputNamed(CellNumber /*cell*/, const std::string& /*file*/) {}
  // Bytes of the camera file received so far in this attempt, once per block.
  virtual void BytesDone(CellNumber /*cell*/, std::int64_t /*received*/,
                         std::int32_t /*expected*/) {}
  // The picture is saved, and its page and index entry were written when HTML
  // output is on (see SavedPicture for whether they could be).
  virtual void PictureSaved(const SavedPicture& /*saved*/) {}
};

struct DownloadContext {
  CameraLink& link;
  const PictureTable& pictures;
  std::string outputFolder;
  PictureFormat format;  // ".jpg" with the JFIF header, or ".pmp" unchanged
  bool htmlOutput;       // picture page and index entry after a saved picture
  int uiLanguage;
  std::chrono::seconds& dataTimeout;  // set to 5 seconds by every download
  std::string& outputFileName;        // the name (without folder) written last
  Clock& clock;
  MessageSink& messages;
  DownloadObserver& observer;
  bool exif = false;  // JPEG output: an Exif segment right after the JFIF segment
  // A picture's read ends as a time-out after this many replies in a row
  // without data (camera/directory.h); 0: no bound.
  int emptyReplyLimit = 0;
};

inline constexpr std::chrono::seconds kDownloadTimeout{5};
inline constexpr int kDownloadAttempts = 3;

// No failure: the picture was saved with its expected length, or the camera
// has no such file (nothing written, the cell left as it was). Otherwise the
// failure after its message was shown, with no output file of the picture
// left behind: one of the camera link, or of the file system (shown with its
// file-error text and, on a second line, the path and the system's reason).
//
// The picture is named only once its length is right. With HTML output on,
// its stem is free only when the picture's name and its page's name both
// are, and both are claimed together; the journal (picture_journal.h) holds
// what is still to be written from just before the picture is named until its
// page and entry are written.
//
// An attempt whose camera sends more than the expected size and one block
// without marking the last block ends the download with 5 (data length).
Error DownloadPicture(DownloadContext& context, CellNumber cell);

}  // namespace tovrex
