#pragma once
// The listing phase of a camera run: session start, directory, and for every
// picture the file query and one 160-byte read whose picture record is
// decoded. Cells turn visible through ListingView, so this layer knows
// nothing of how cells are kept or drawn.

#include "common/message_box.h"
#include "common/picture_table.h"
#include "common/result_codes.h"
#include "link/camera_link.h"

namespace tovrex {

class ListingView {
 public:
  virtual ~ListingView() = default;
  // The pictures are about to be listed: nothing is counted for copying yet.
  virtual void BeginListing() = 0;
  // Cell `cell` holds a picture: it becomes visible, selected (cyan) or not
  // (grey) as its first colour.
  virtual void ShowListedCell(int cell, bool selected) = 0;
};

struct ListingContext {
  CameraLink& link;
  PictureTable& pictures;
  int copyMode;     // 0 full copy (cells start selected), 1 selective copy
  int dataTimeout;  // seconds, for every data command
  int uiLanguage;   // language of the failure message
  MessageSink& messages;
  ListingView& view;
};

// Short query replies without the no-such-file mark that a listing passes over.
inline constexpr int kShortRepliesTolerated = 5;

// Result 0 when the listing ended normally (also at a picture the camera says
// it does not have), else the failure's code after ShowLinkError showed it.
// The camera file of a failed picture is left to the caller's session end.
ResultCode FetchPictureList(ListingContext& context);

}  // namespace tovrex
