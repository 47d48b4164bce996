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

// What a download shows and changes outside itself.
class DownloadView {
 public:
  virtual ~DownloadView() = default;
  // lblOutFile and lblStatus become visible.
  virtual void ShowProgressLabels() = 0;
  // " 75NE07K.JPG ": the file being written.
  virtual void SetOutputFileCaption(const std::string& caption) = 0;
  // "57%": the progress of the picture.
  virtual void SetStatusCaption(const std::string& caption) = 0;
  // Bytes written so far of the expected size, once per block.
  virtual void DownloadProgress(int cell, std::int64_t received, std::int32_t expected) = 0;
  // The picture is saved: the cell is no longer pending and turns grey.
  virtual void MarkCellCopied(int cell) = 0;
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
  DownloadView& view;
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
