#include "pictures/download.h"

#include <algorithm>
#include <memory>

#include "camera/commands.h"
#include "camera/directory.h"
#include "camera/session.h"
#include "common/debug_output.h"
#include "common/paths.h"
#include "common/texts.h"
#include "photoindex/index_page.h"
#include "photoindex/picture_page.h"
#include "pictures/exif_segment.h"
#include "pictures/jpeg_header.h"
#include "pictures/manifest.h"
#include "pictures/picture_journal.h"
#include "pictures/shot_time.h"
#include "pictures/timestamp_name.h"
#include "platform/folder_tree.h"
#include "platform/output_file.h"
#include "platform/sha256.h"

namespace tovrex {
namespace {

constexpr std::size_t kFileFoundReplyLength = 10;
constexpr const char* kPageExtension = ".htm";
constexpr const char* kCameraExtension = ".pmp";

class Download {
 public:
  Download(DownloadContext& c, int cell) : c_(c), cell_(cell) {}

  ResultCode Run() {
    c_.dataTimeout = kDownloadTimeout;
    shot_ = ShotSeconds(c_.pictures.PictureInfoText[cell_]);
    const std::string path = PicturePath(c_.pictures.PictureNumber[cell_]);
    const std::int32_t expected = c_.pictures.PictureFileSize[cell_];
    // A camera that goes on sending past the size it announced (a garbled
    // last-block mark) is stopped one block later, before it fills the disk.
    const std::int64_t bound = std::max<std::int64_t>(expected, 0) + kBlockLength;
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
      EmptyReplyBound stalled(c_.emptyReplyLimit);
      head_.clear();
      headDone_ = !c_.jpegOutput;
      digest_ = std::make_unique<Sha256>();
      siblingDigest_ = std::make_unique<Sha256>();
      for (;;) {
        // The record gave the file's size, so the last block's shorter reply
        // is expected as it is, and taken the moment it is complete.
        r = c_.link.SendCommand(cmdReadBlock(kBlockLength), c_.dataTimeout,
                                ExpectedBlockReplyLength(kBlockLength, expected - received));
        if (r != ResultOk) return LinkFailure(r);
        const auto data = BlockDataOf(c_.link.ReplyFrame());
        const FileResult written = WriteData(data);
        if (!written) return FileFailure(written);
        received += static_cast<std::int64_t>(data.size());
        ShowProgress(received, expected);
        if (IsLastBlock(c_.link.ReplyFrame())) break;
        if (!stalled.Allows(data.size(), false)) {
          DebugLine(std::to_string(c_.emptyReplyLimit) + " replies without data");
          file_.Discard();
          ShowEmptyRepliesError(c_.emptyReplyLimit, c_.uiLanguage, c_.messages);
          return ResultTimeout;
        }
        if (received >= bound) {
          DebugLine("no last block within the expected size and one block: " +
                    std::to_string(received) + " bytes");
          return LinkFailure(ResultLength);
        }
      }
      // A whole file shorter than the header has nothing to convert.
      const FileResult rest = WriteHead();
      if (!rest) return FileFailure(rest);

      r = Send(cmdCloseFile(), kSessionTimeout);
      if (r != ResultOk) return LinkFailure(r);

      // The length first: a picture of the wrong length is never named.
      if (received != expected) {
        DebugLine("Length ERR RcvDatcnt=" + std::to_string(received) +
                  " expected=" + std::to_string(expected));
        file_.Discard();
        if (++attempts == kDownloadAttempts) return LinkFailure(ResultLength);
        continue;
      }
      // The shot time goes with the picture from the moment it is named.
      undated_.clear();
      if (shot_) {
        const FileResult dated = file_.SetTimes(*shot_);
        if (!dated) undated_.push_back(dated);
      }
      const FileResult named = file_.Close([&](const OutputNames& names) { Record(names); });
      if (!named) {
        // Nothing was named, so nothing is left to finish.
        if (journaled_) (void)DropFromJournal(c_.outputFolder, recorded_);
        return FileFailure(named);
      }
      // Should another program have taken the proposed name meanwhile, the
      // page and entry follow the name actually written.
      if (InUnitFolder(file_.Name()) != c_.outputFileName) ShowName(InUnitFolder(file_.Name()));
      for (FileResult& u : undated_) u.path = file_.Path();
      break;
    }

    SavedPicture saved;
    saved.cell = cell_;
    saved.file = c_.outputFileName;
    if (WithSibling()) saved.cameraFile = InUnitFolder(file_.SiblingName());
    saved.undated = undated_;
    bool unitOpen = false;  // the journal keeps it for the next run
    if (c_.htmlOutput) {
      const std::string& info = c_.pictures.PictureInfoText[cell_];
      saved.page = PageNameOf(c_.outputFileName);
      FileResult pageDated;
      saved.pageResult =
          WritePicturePage(c_.outputFolder, c_.outputFileName, info, shot_, &pageDated);
      if (!pageDated) saved.undated.push_back(pageDated);
      // An empty claim is never left as the page: the entry would lead to a
      // blank page.
      if (!saved.pageResult) file_.DropCompanionClaim();
      saved.entry = AddIndexEntry(c_.outputFolder, c_.outputFileName, info, c_.messages);
      // The unit stays open until its page is written: the next run into the
      // folder writes it. (An entry that failed was tried and told already.)
      unitOpen = !saved.pageResult;
    }
    if (c_.manifest) {
      std::vector<ManifestEntry> lines{{digest_->Hex(), saved.file}};
      if (!saved.cameraFile.empty()) lines.push_back({siblingDigest_->Hex(), saved.cameraFile});
      saved.manifest = AddToManifest(c_.outputFolder, lines);
      if (!*saved.manifest) {
        DebugLine("checksum list: " + saved.manifest->detail);
        unitOpen = true;
      }
    }
    if (journaled_ && !unitOpen) {
      const FileResult dropped = DropFromJournal(c_.outputFolder, c_.outputFileName);
      if (!dropped) DebugLine("journal: " + dropped.detail);
    }
    c_.observer.PictureSaved(saved);
    return ResultOk;
  }

 private:
  ResultCode Send(const Bytes& command, std::chrono::seconds timeout) {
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

  bool WithSibling() const { return c_.jpegOutput && c_.cameraFileToo; }

  // A name of the unit's folder as a path below the output folder.
  std::string InUnitFolder(const std::string& name) const {
    return name_.folder.empty() ? name : name_.folder + "/" + name;
  }

  // A new name per attempt; a stem already in the folder (any name of the
  // unit: the picture's, the camera file's beside it, its page's) gets the
  // first free suffix instead of being written over.
  FileResult CreateOutputFile() {
    NameFacts facts;
    facts.shot = ShotTime(c_.pictures.PictureInfoText[cell_]);
    facts.pictureNumber = c_.pictures.PictureNumber[cell_];
    facts.cell = cell_;
    facts.copyTime = MakeTimeStampName(c_.clock);
    name_ = NamePicture(c_.namePattern, facts);
    const std::string extension = c_.jpegOutput ? ".jpg" : ".pmp";
    ShowName(name_.RelativePath(extension));
    DebugLine(WithSeparator(c_.outputFolder) + ">----------------");
    const FileResult made = MakeRealFolders(c_.outputFolder, name_.folder);
    if (!made) return made;
    const std::string folder =
        name_.folder.empty() ? c_.outputFolder : JoinPath(c_.outputFolder, name_.folder);
    FileResult r = file_.Create(folder, name_.base, extension, c_.htmlOutput ? kPageExtension : "",
                                WithSibling() ? kCameraExtension : "");
    if (r && InUnitFolder(file_.Name()) != c_.outputFileName) {
      ShowName(InUnitFolder(file_.Name()));
    }
    return r;
  }

  // In JPEG output the first 126 bytes are gathered, over as many blocks as
  // they take, and written with the header in place of the record.
  FileResult WriteData(std::span<const std::uint8_t> data) {
    if (WithSibling()) {
      siblingDigest_->Add(data);
      const FileResult r = file_.WriteSibling(data);
      if (!r) return r;
    }
    if (headDone_) return Write(data);
    head_.insert(head_.end(), data.begin(), data.end());
    if (head_.size() < kJpegHeaderLength) return {};
    InsertJpegHeader(head_, c_.pictures.PictureInfoText[cell_]);
    // The segment adds bytes to the file, not to the camera's count.
    if (c_.exif) {
      const Bytes segment = ExifSegment(c_.pictures.PictureInfoText[cell_]);
      if (!segment.empty() && !InsertExifSegment(head_, segment)) {
        DebugLine("no JFIF segment to put the Exif segment after");
      }
    }
    return WriteHead();
  }

  FileResult WriteHead() {
    headDone_ = true;
    if (head_.empty()) return {};
    const FileResult r = Write(head_);
    head_.clear();
    return r;
  }

  FileResult Write(std::span<const std::uint8_t> bytes) {
    digest_->Add(bytes);
    return file_.Write(bytes);
  }

  // What is still to be written once the picture has its name. A journal
  // that cannot be written does not stop the picture: the picture matters
  // more, and its page and entry follow at once.
  void Record(const OutputNames& names) {
    // A single file without a page or checksum line is a unit by itself.
    if (!c_.htmlOutput && !c_.manifest && names.sibling.empty()) return;
    JournalRecord record;
    record.picture = InUnitFolder(names.name);
    record.infoText = c_.pictures.PictureInfoText[cell_];
    record.identity = names.identity;
    record.html = c_.htmlOutput;
    record.manifest = c_.manifest;
    if (c_.manifest) record.digest = digest_->Hex();
    if (!names.sibling.empty()) {
      record.sibling = InUnitFolder(names.sibling);
      record.siblingIdentity = names.siblingIdentity;
      if (c_.manifest) record.siblingDigest = siblingDigest_->Hex();
    }
    // The units other runs left open stay; a name proposed before this one
    // (taken meanwhile) goes.
    std::vector<JournalRecord> records;
    (void)ReadJournal(c_.outputFolder, records);
    std::erase_if(records, [&](const JournalRecord& r) {
      return r.picture == record.picture || (journaled_ && r.picture == recorded_);
    });
    records.push_back(record);
    const FileResult r = WriteJournal(c_.outputFolder, records);
    journaled_ = static_cast<bool>(r);
    recorded_ = record.picture;
    if (!r) DebugLine("journal: " + r.detail);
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
    const Language language = LanguageOf(c_.uiLanguage);
    box.text = FileErrorMessage(failure.failureNumber, failure.Place(), language);
    box.title = Text(TextId::FileErrorTitle, language);
    box.icon = MessageIcon::Exclamation;
    c_.messages.Show(box);
    return failure.failureNumber;
  }

  DownloadContext& c_;
  const int cell_;
  PictureName name_;  // of the current attempt
  OutputFile file_;
  // The digests of the file and its sibling, of the current attempt.
  std::unique_ptr<Sha256> digest_ = std::make_unique<Sha256>();
  std::unique_ptr<Sha256> siblingDigest_ = std::make_unique<Sha256>();
  Bytes head_;            // the first bytes of a JPEG output, until there are 126
  bool headDone_ = true;  // the header is in (or there is none to put in)
  bool journaled_ = false;
  std::string recorded_;              // the picture's name in the journal
  std::optional<std::int64_t> shot_;  // the picture's shot time, as a file's time
  std::vector<FileResult> undated_;   // the picture could not be given it
};

}  // namespace

ResultCode DownloadPicture(DownloadContext& context, int cell) {
  if (cell < 1 || cell > kCellCount) return ResultOk;
  return Download(context, cell).Run();
}

}  // namespace tovrex
