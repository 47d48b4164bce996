#pragma once
// The listing phase of a camera run: session start, directory, and for every
// picture the file query and one 160-byte read whose picture record is
// decoded. A directory entry whose file the camera does not have is passed
// over; the pictures after it are still listed, in the cells that follow
// without a gap. What it finds is reported to a ListingObserver, so this layer
// knows nothing of how cells are kept or drawn.

#include <chrono>
#include <vector>

#include "camera/cell_number.h"
#include "camera/picture_table.h"
#include "common/error.h"
#include "common/message_box.h"
#include "link/camera_link.h"

namespace tovrex {

// What a listing reports while it runs. Every report does nothing by default.
class ListingObserver {
 public:
  virtual ~ListingObserver() = default;
  // The pictures are about to be listed.
  virtual void ListingStarted() {}
  // The camera has the file of the picture of cell `cell`; its record is
  // read next.
  virtual void PictureFound(CellNumber /*cell*/, int /*pictureNumber*/) {}
  // The record of cell `cell` has been read into the picture table (the one
  // from before is kept when the camera sent no data for it).
  virtual void PictureListed(CellNumber /*cell*/) {}
  // A directory entry whose file the camera does not have: it gets no cell.
  virtual void PictureMissing(int /*pictureNumber*/) {}
};

struct ListingContext {
  CameraLink& link;
  PictureTable& pictures;
  std::chrono::seconds dataTimeout;  // for every data command
  int uiLanguage;                    // language of the failure message
  MessageSink& messages;
  ListingObserver& observer;
  // The speeds the camera was looked for at (speed indices): a session start
  // that times out names the device and suggests the others.
  std::vector<int> triedSpeeds = {2};
  // The directory's read ends as a time-out after this many replies in a row
  // without data (camera/directory.h); 0: no bound.
  int emptyReplyLimit = 0;
};

// Short query replies without the no-such-file mark that a listing passes over.
inline constexpr int kShortRepliesTolerated = 5;

// No failure when the listing ended normally; otherwise the failure of the
// camera link after its message was shown. The camera file of a failed
// picture is left to the caller's session end.
Error FetchPictureList(ListingContext& context);

}  // namespace tovrex
