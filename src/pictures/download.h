#pragma once
// The copy of one picture from the camera into the output folder, as a JPEG
// file or as a byte-for-byte camera file, streamed block by block.

#include <cstdint>
#include <string>

#include "common/message_box.h"
#include "common/picture_table.h"
#include "common/result_codes.h"
#include "link/camera_link.h"
#include "platform/clock.h"

namespace tovrex {

// A picture saved by a download.
struct SavedPicture {
  int cell = 0;
  std::string file;  // name of the picture file, without folder
  std::string page;  // name of its page; empty when HTML output is off
};

// What a download reports while it runs, in the system's own terms; how it
// is shown is the front end's affair. Every report does nothing by default.
class DownloadObserver {
 public:
  virtual ~DownloadObserver() = default;
  // An attempt writes the picture under `file` (name without folder). A
  // repeated attempt after a length mismatch gets a new name; so does a file
  // whose name another program took before it was complete.
  virtual void OutputNamed(int /*cell*/, const std::string& /*file*/) {}
  // Bytes of the camera file received so far in this attempt, once per block.
  virtual void BytesDone(int /*cell*/, std::int64_t /*received*/, std::int32_t /*expected*/) {}
  // The picture is saved, with its page and index entry when HTML output is on.
  virtual void PictureSaved(const SavedPicture& /*saved*/) {}
};

struct DownloadContext {
  CameraLink& link;
  const PictureTable& pictures;
  std::string outputFolder;
  bool jpegOutput;  // ".jpg" with the JFIF header, else ".pmp" unchanged
  bool htmlOutput;  // picture page and index entry after a saved picture
  int uiLanguage;
  int& dataTimeout;             // set to 5 seconds by every download
  std::string& outputFileName;  // the name (without folder) written last
  Clock& clock;
  MessageSink& messages;
  DownloadObserver& observer;
};

inline constexpr int kDownloadTimeout = 5;
inline constexpr int kDownloadAttempts = 3;

// Result 0: the picture was saved with its expected length, or the camera has
// no such file (nothing written, the cell left as it was). Otherwise the
// failure after its message was shown, with no output file of the picture
// left behind: a result code of the camera link, or the failure number of a
// file-system failure (shown with its file-error text).
ResultCode DownloadPicture(DownloadContext& context, int cell);

}  // namespace tovrex
