#include "pictures/download.h"

#include "camera/commands.h"
#include "camera/directory.h"
#include "camera/session.h"
#include "common/debug_output.h"
#include "common/paths.h"
#include "common/texts.h"
#include "photoindex/index_page.h"
#include "photoindex/picture_page.h"
#include "pictures/jpeg_header.h"
#include "pictures/timestamp_name.h"
#include "platform/output_file.h"

namespace tovrex {
namespace {

constexpr std::size_t kFileFoundReplyLength = 10;

// No camera file is longer than a picture record can describe: a 24-bit JPEG
// length and the record. A camera that goes on sending past that (a garbled
// last-block mark) would otherwise fill the disk; the attempt ends there and
// counts as a length mismatch.
constexpr std::int64_t kLargestCameraFile = 0xFFFFFF + 124;

class Download {
 public:
  Download(DownloadContext& c, int cell) : c_(c), cell_(cell) {}

  ResultCode Run() {
    c_.dataTimeout = kDownloadTimeout;
    const std::string path = PicturePath(c_.pictures.PictureNumber[cell_]);
    const std::int32_t expected = c_.pictures.PictureFileSize[cell_];
    for (int attempts = 0;;) {
      DebugLine(path);
      ResultCode r = Send(cmdQueryFile(path), c_.dataTimeout);
      if (r != ResultOk) return LinkFailure(r);
      if (c_.link.ReplyFrame().size() < kFileFoundReplyLength) {
        if (SaysNoSuchFile()) return ResultOk;
        return LinkFailure(ResultFileQuery);
      }

      const FileResult created = CreateOutputFile();
      if (!created) return FileFailure(created);

      r = Send(cmdGetStatus(), c_.dataTimeout);
      if (r != ResultOk) return LinkFailure(r);
      r = Send(cmdOpenFile(path, true), c_.dataTimeout);
      if (r != ResultOk) return LinkFailure(r);

      std::int64_t received = 0;
      int blocks = 0;
      for (;;) {
        r = Send(cmdReadBlock(kBlockLength), c_.dataTimeout);
        if (r != ResultOk) return LinkFailure(r);
        const auto data = BlockDataOf(c_.link.ReplyFrame());
        FileResult written;
        if (!data.empty() && ++blocks == 1 && c_.jpegOutput) {
          Bytes first(data.begin(), data.end());
          InsertJpegHeader(first, c_.pictures.PictureInfoText[cell_]);
          written = file_.Write(first);
        } else {
          written = file_.Write(data);
        }
        if (!written) return FileFailure(written);
        received += static_cast<std::int64_t>(data.size());
        ShowProgress(received, expected);
        if (IsLastBlock(c_.link.ReplyFrame())) break;
        if (received > kLargestCameraFile) {
          DebugLine("no last block within the largest camera file");
          break;
        }
      }

      r = Send(cmdCloseFile(), kSessionTimeout);
      if (r != ResultOk) return LinkFailure(r);
      const FileResult closed = file_.Close();
      if (!closed) return FileFailure(closed);
      // The name is given when the file is complete; should another program
      // have taken the proposed one meanwhile, the page and entry follow the
      // name actually written.
      if (file_.Name() != c_.outputFileName) ShowName(file_.Name());

      if (received != expected) {
        DebugLine("Length ERR RcvDatcnt=" + std::to_string(received) +
                  " expected=" + std::to_string(expected));
        file_.Discard();
        if (++attempts == kDownloadAttempts) return LinkFailure(ResultLength);
        continue;
      }
      break;
    }

    if (c_.htmlOutput) {
      const std::string& info = c_.pictures.PictureInfoText[cell_];
      WritePicturePage(c_.outputFolder, c_.outputFileName, info);
      AddIndexEntry(c_.outputFolder, c_.outputFileName, info, c_.messages);
    }
    SavedPicture saved;
    saved.cell = cell_;
    saved.file = c_.outputFileName;
    if (c_.htmlOutput) saved.page = PageNameOf(c_.outputFileName);
    c_.observer.PictureSaved(saved);
    return ResultOk;
  }

 private:
  ResultCode Send(const Bytes& command, int timeout) {
    return c_.link.SendCommand(command, timeout, ExpectedReplyLength(command));
  }

  bool SaysNoSuchFile() const {
    const CameraLink& l = c_.link;
    return l.ReplyByte(3) == 0x02 && l.ReplyByte(4) == 0x0F && l.ReplyByte(5) == 0xFE;
  }

  void ShowName(const std::string& name) {
    c_.outputFileName = name;
    c_.observer.OutputNamed(cell_, name);
  }

  // A new name per attempt; a name already in the folder gets the first free
  // suffix instead of being written over.
  FileResult CreateOutputFile() {
    const std::string base = MakeTimeStampName(c_.clock);
    const std::string extension = c_.jpegOutput ? ".jpg" : ".pmp";
    ShowName(base + extension);
    DebugLine(WithSeparator(c_.outputFolder) + ">----------------");
    FileResult r = file_.Create(c_.outputFolder, base, extension);
    if (r && file_.Name() != c_.outputFileName) ShowName(file_.Name());
    return r;
  }

  void ShowProgress(std::int64_t received, std::int32_t expected) {
    c_.observer.BytesDone(cell_, received, expected);
  }

  // The partial file goes first, so that nothing of it is left while the
  // message waits for the user.
  ResultCode LinkFailure(ResultCode r) {
    file_.Discard();
    ShowLinkError(r, c_.uiLanguage, c_.messages);
    return r;
  }

  ResultCode FileFailure(const FileResult& failure) {
    file_.Discard();
    DebugLine("file failure " + std::to_string(failure.failureNumber) + ": " + failure.detail);
    MessageRequest box;
    box.text = FileErrorText(failure.failureNumber, LanguageOf(c_.uiLanguage));
    box.title = Text(TextId::FileErrorTitle, LanguageOf(c_.uiLanguage));
    box.icon = MessageIcon::Exclamation;
    c_.messages.Show(box);
    return failure.failureNumber;
  }

  DownloadContext& c_;
  const int cell_;
  OutputFile file_;
};

}  // namespace

ResultCode DownloadPicture(DownloadContext& context, int cell) {
  if (cell < 1 || cell > kCellCount) return ResultOk;
  return Download(context, cell).Run();
}

}  // namespace tovrex
