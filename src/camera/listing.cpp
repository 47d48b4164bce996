#include "camera/listing.h"

#include "camera/commands.h"
#include "camera/directory.h"
#include "camera/picture_record.h"
#include "camera/session.h"
#include "common/debug_output.h"

namespace tovrex {
namespace {

// One listing: the session start, the directory, then every entry's file.
class Listing {
 public:
  explicit Listing(ListingContext& c) : c_(c) {}

  ResultCode Run() {
    ResultCode r = StartCameraSession(c_.link);
    if (r != ResultOk) return r;
    sessionStarted_ = true;
    std::vector<int> numbers;
    r = ReadPictureDirectory(c_.link, c_.dataTimeout, numbers, c_.emptyReplyLimit, &stalled_);
    if (r != ResultOk) return r;
    for (const CellNumber cell : AllCells()) c_.pictures[cell].number = kNoPicture;

    c_.observer.ListingStarted();
    // Cells stay consecutive: an entry whose file the camera does not have is
    // passed over and gets no cell, so the entries after it move up.
    CellNumber cell = CellNumber::First();
    for (const int number : numbers) {
      bool listed = false;
      r = ListEntry(number, cell, listed);
      if (r != ResultOk) return r;
      if (!listed) continue;
      // The directory lists fewer pictures than there are cells.
      cell = *cell.Next();
      c_.link.Pump().ProcessEvents();
    }
    return ResultOk;
  }

  bool SessionStarted() const { return sessionStarted_; }
  bool Stalled() const { return stalled_; }

 private:
  // The file query of the picture `number`, and its record read into `cell`;
  // `listed` unless the camera has no file for it.
  ResultCode ListEntry(int number, CellNumber cell, bool& listed) {
    const std::string path = PicturePath(number);
    DebugLine(path);
    ResultCode r = Exchange(c_.link, cmdQueryFile(path), c_.dataTimeout);
    if (r != ResultOk) return r;
    switch (QueryFileAnswer(c_.link.ReplyFrame())) {
      case QueryAnswer::Found:
        break;
      case QueryAnswer::NoSuchFile:
        DebugLine("no file for picture " + std::to_string(number) + ": passed over");
        c_.observer.PictureMissing(number);
        return ResultOk;
      case QueryAnswer::Short:
        if (++shortReplies_ > kShortRepliesTolerated) return ResultTooManyShortReplies;
        break;
    }
    listed = true;
    c_.pictures[cell].number = number;
    c_.observer.PictureFound(cell, number);
    r = ReadRecord(path, cell);
    if (r != ResultOk) return r;
    c_.observer.PictureListed(cell);
    return ResultOk;
  }

  // Status, open, one read of the record's bytes, close.
  ResultCode ReadRecord(const std::string& path, CellNumber cell) {
    ResultCode r = Exchange(c_.link, cmdGetStatus(), c_.dataTimeout);
    if (r != ResultOk) return r;
    r = Exchange(c_.link, cmdOpenFile(path, true), c_.dataTimeout);
    if (r != ResultOk) return r;
    r = Exchange(c_.link, cmdReadBlock(kRecordReadLength), c_.dataTimeout);
    if (r != ResultOk) return r;
    const auto data = BlockDataOf(c_.link.ReplyFrame());
    if (!data.empty()) {
      r = DecodeInto(c_.pictures[cell], Bytes(data.begin(), data.end()), cell);
      if (r != ResultOk) return r;
    }
    return Exchange(c_.link, cmdCloseFile(), kSessionTimeout);
  }

  ListingContext& c_;
  bool sessionStarted_ = false;
  bool stalled_ = false;
  int shortReplies_ = 0;
};

}  // namespace

Error FetchPictureList(ListingContext& context) {
  Listing listing(context);
  const ResultCode r = listing.Run();
  Error error = LinkError(r);
  if (r == ResultTimeout && !listing.SessionStarted()) {
    // Most often the wrong device or the wrong speed: say which were tried.
    error = SessionStartTimeout(context.link.Port().Device(), context.triedSpeeds);
  } else if (listing.Stalled()) {
    error = EmptyRepliesTimeout(context.emptyReplyLimit);
  }
  ShowError(error, LanguageOf(context.uiLanguage), context.messages);
  return error;
}

}  // namespace tovrex
