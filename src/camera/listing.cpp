#include "camera/listing.h"

#include "camera/commands.h"
#include "camera/directory.h"
#include "camera/picture_record.h"
#include "camera/session.h"
#include "common/debug_output.h"
#include "common/texts.h"

namespace tovrex {
namespace {

// A reply of fewer than 10 bytes answers the query without the file.
constexpr std::size_t kFileFoundReplyLength = 10;

bool SaysNoSuchFile(const CameraLink& link) {
  return link.ReplyByte(3) == 0x02 && link.ReplyByte(4) == 0x0F && link.ReplyByte(5) == 0xFE;
}

ResultCode ListPictures(ListingContext& c, bool& sessionStart, bool& stalled) {
  ResultCode r = StartCameraSession(c.link);
  if (r != ResultOk) return r;
  sessionStart = false;
  r = ReadPictureDirectory(c.link, c.dataTimeout, c.pictures, c.emptyReplyLimit, &stalled);
  if (r != ResultOk) return r;

  int shortReplies = 0;
  c.observer.ListingStarted();
  // Cells stay consecutive: an entry whose file the camera does not have is
  // passed over and gets no cell, so the entries after it move up.
  int cell = 1;
  for (int entry = 1; entry < kCellCount && c.pictures.PictureNumber[entry] != kNoPicture;
       ++entry) {
    const int number = c.pictures.PictureNumber[entry];
    const std::string path = PicturePath(number);
    DebugLine(path);
    r = c.link.SendCommand(cmdQueryFile(path), c.dataTimeout,
                           ExpectedReplyLength(cmdQueryFile(path)));
    if (r != ResultOk) return r;
    if (c.link.ReplyFrame().size() < kFileFoundReplyLength) {
      if (SaysNoSuchFile(c.link)) {
        DebugLine("no file for picture " + std::to_string(number) + ": passed over");
        c.pictures.PictureNumber[entry] = kNoPicture;
        c.observer.PictureMissing(number);
        continue;
      }
      if (++shortReplies > kShortRepliesTolerated) return ResultTooManyShortReplies;
    }
    c.pictures.PictureNumber[cell] = number;
    if (cell != entry) c.pictures.PictureNumber[entry] = kNoPicture;
    c.observer.PictureFound(cell, number);

    r = c.link.SendCommand(cmdGetStatus(), c.dataTimeout, ExpectedReplyLength(cmdGetStatus()));
    if (r != ResultOk) return r;
    r = c.link.SendCommand(cmdOpenFile(path, true), c.dataTimeout,
                           ExpectedReplyLength(cmdOpenFile(path, true)));
    if (r != ResultOk) return r;
    r = c.link.SendCommand(cmdReadBlock(kRecordReadLength), c.dataTimeout,
                           ExpectedReplyLength(cmdReadBlock(kRecordReadLength)));
    if (r != ResultOk) return r;
    const auto data = BlockDataOf(c.link.ReplyFrame());
    if (!data.empty()) {
      r = DecodePictureRecord(Bytes(data.begin(), data.end()), cell, c.pictures);
      if (r != ResultOk) return r;
    }
    r = c.link.SendCommand(cmdCloseFile(), kSessionTimeout, ExpectedReplyLength(cmdCloseFile()));
    if (r != ResultOk) return r;
    c.observer.PictureListed(cell);
    ++cell;
    c.link.Pump().ProcessEvents();
  }
  return ResultOk;
}

}  // namespace

ResultCode FetchPictureList(ListingContext& context) {
  bool sessionStart = true;
  bool stalled = false;
  const ResultCode r = ListPictures(context, sessionStart, stalled);
  if (r == ResultTimeout && sessionStart) {
    // Most often the wrong device or the wrong speed: say which were tried.
    MessageRequest box;
    box.text = SessionTimeoutMessage(context.uiLanguage, context.link.Port().Device(),
                                     context.triedSpeeds);
    box.title = Text(TextId::DefaultTitle, Language::English);
    box.icon = MessageIcon::Stop;
    context.messages.Show(box);
  } else if (stalled) {
    ShowEmptyRepliesError(context.emptyReplyLimit, context.uiLanguage, context.messages);
  } else if (r != ResultOk) {
    ShowLinkError(r, context.uiLanguage, context.messages);
  }
  return r;
}

}  // namespace tovrex
