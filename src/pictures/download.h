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
#include "pictures/name_pattern.h"
#include "platform/clock.h"
#include "platform/file_safety.h"

namespace tovrex {

// A picture saved by a download (or finished by the folder's recovery).
struct SavedPicture {
  std::optional<CellNumber> cell;  // nothing for a picture an interrupted run had saved
  // The picture file, by its path below the output folder (its name in the
  // folder itself): the JPEG file, or the camera file of a copy in that format.
  std::string file;
  // The camera file written beside the JPEG file, with the same stem (both
  // formats); empty when there is none.
  std::string cameraFile;
  std::string page;  // path of its page; empty when HTML output is off
  // With HTML output on: ok when the page was written, else the failure that
  // kept it from being written (no message was shown for it).
  FileResult pageResult;
  // With HTML output on: what became of the picture's index entry (Failed:
  // its message was shown); nothing when HTML output is off.
  std::optional<IndexOutcome> entry;
  // With the checksum list on: ok when the files' lines are in it, else the
  // failure that kept them out (the next run into the folder adds them).
  std::optional<FileResult> manifest;
  // The files (picture, page) that could not be given the shot time: each
  // failure names its file; they keep the time of the copy. A warning only.
  std::vector<FileResult> undated;
  // The page, the entry and the checksum lines are all there (or were not
  // asked for).
  bool Complete() const {
    return pageResult.ok && (!entry || *entry == IndexOutcome::Added) && (!manifest || *manifest);
  }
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
  // JPEG output: the camera file too, byte for byte, from the same read and
  // with the same stem (NAME.jpg and NAME.pmp).
  bool cameraFileToo = false;
  // How the picture is named below the output folder (name_pattern.h).
  std::string namePattern = kDefaultNamePattern;
  // The SHA-256 of every file written goes into the folder's checksum list
  // (manifest.h), as part of the picture's unit.
  bool manifest = false;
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
// The picture is named only once its length is right, by the context's name
// pattern (its subfolders made as needed, never through a link). Its stem is
// free only when every name of its unit is (the JPEG file, the camera file
// beside it, the page with HTML output on), and they are claimed together;
// the journal (picture_journal.h) holds what is still to be written from
// just before the picture is named until its page, entry and checksum lines
// are written, and tells an interrupted run's next one to take back a pair
// whose second file was never named.
//
// An attempt whose camera sends more than the expected size and one block
// without marking the last block ends the download with 5 (data length).
Error DownloadPicture(DownloadContext& context, CellNumber cell);

}  // namespace tovrex
