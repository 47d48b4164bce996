#include "pictures/download.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "camera/commands.h"
#include "camera/directory.h"
#include "camera/session.h"
#include "common/debug_output.h"
#include "common/paths.h"
#include "common/scope_exit.h"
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

constexpr const char* kPageExtension = ".htm";
constexpr const char* kCameraExtension = ".pmp";

// One download, step by step: each attempt asks for the file, receives it
// into a new output file and names it when its length is right; then the
// picture's page and index entry follow.
class Download {
 public:
  Download(DownloadContext& c, CellNumber cell)
      : c_(c),
        cell_(cell),
        picture_(c.pictures[cell]),
        path_(PicturePath(picture_.number)),
        expected_(picture_.FileSize()) {}

  Error Run() {
    // Nothing deferred outlives the download.
    const auto flush = ScopeExit([this] { c_.link.RunDeferred(); });
    c_.dataTimeout = kDownloadTimeout;
    shot_ = ShotSeconds(picture_.record);
    for (int attempts = 1;; ++attempts) {
      bool onCamera = true;
      Error failed = Query(onCamera);
      if (failed || !onCamera) return failed;
      failed = Receive();
      if (failed) return failed;
      // The length first: a picture of the wrong length is never named.
      if (received_ == expected_) break;
      DebugLine("Length ERR RcvDatcnt=" + std::to_string(received_) +
                " expected=" + std::to_string(expected_));
      file_.Discard();
      if (attempts == kDownloadAttempts) return LinkFailure(ResultLength);
    }
    const FileResult named = Name();
    if (!named) return FileFailure(named);
    c_.observer.PictureSaved(WriteCompanions());
    return {};
  }

 private:
  // QueryFile: whether the camera still has the picture.
  Error Query(bool& onCamera) {
    DebugLine(path_);
    const ResultCode r = Exchange(c_.link, cmdQueryFile(path_), c_.dataTimeout);
    if (r != ResultOk) return LinkFailure(r);
    switch (QueryFileAnswer(c_.link.ReplyFrame())) {
      case QueryAnswer::Found:
        return {};
      case QueryAnswer::NoSuchFile:
        onCamera = false;
        return {};
      case QueryAnswer::Short:
        break;
    }
    return LinkFailure(ResultFileQuery);
  }

  // A new output file, then status, open, the blocks until the last, close.
  Error Receive() {
    const FileResult created = CreateOutputFile();
    if (!created) return FileFailure(created);
    ResultCode r = Exchange(c_.link, cmdGetStatus(), c_.dataTimeout);
    if (r != ResultOk) return LinkFailure(r);
    r = Exchange(c_.link, cmdOpenFile(path_, true), c_.dataTimeout);
    if (r != ResultOk) return LinkFailure(r);
    if (Error failed = ReceiveBlocks()) return failed;
    // A whole file shorter than the header has nothing to convert.
    const FileResult rest = WriteHead();
    if (!rest) return FileFailure(rest);
    r = Exchange(c_.link, cmdCloseFile(), kSessionTimeout);
    if (r != ResultOk) return LinkFailure(r);
    return {};
  }

  Error ReceiveBlocks() {
    // A camera that goes on sending past the size it announced (a garbled
    // last-block mark) is stopped one block later, before it fills the disk.
    const std::int64_t bound = std::max<std::int64_t>(expected_, 0) + kBlockLength;
    received_ = 0;
    EmptyReplyBound stalled(c_.emptyReplyLimit);
    head_.clear();
    headDone_ = c_.format != PictureFormat::Jpeg;
    digest_ = std::make_unique<Sha256>();
    siblingDigest_ = std::make_unique<Sha256>();
    undigested_.clear();
    siblingUndigested_.clear();
    for (;;) {
      // The record gave the file's size, so the last block's shorter reply
      // is expected as it is, and taken the moment it is complete.
      const ResultCode r =
          c_.link.SendCommand(cmdReadBlock(kBlockLength), c_.dataTimeout,
                              ExpectedBlockReplyLength(kBlockLength, expected_ - received_));
      if (r != ResultOk) return LinkFailure(r);
      const auto data = BlockDataOf(c_.link.ReplyFrame());
      // The file is written before the next request: a failure there changes
      // what goes on the line next.
      const FileResult written = WriteData(data);
      if (!written) return FileFailure(written);
      received_ += static_cast<std::int64_t>(data.size());
      // The digest and the progress shown change nothing on the line: they
      // run while the next request's reply crosses it (the next block's, or
      // the close's), or before a failure is shown.
      c_.link.RunAfterNextWrite([this, received = received_] { BlockDone(received); });
      if (IsLastBlock(c_.link.ReplyFrame())) return {};
      if (!stalled.Allows(data.size(), false)) {
        DebugLine(std::to_string(c_.emptyReplyLimit) + " replies without data");
        return Failure(EmptyRepliesTimeout(c_.emptyReplyLimit));
      }
      if (received_ >= bound) {
        DebugLine("no last block within the expected size and one block: " +
                  std::to_string(received_) + " bytes");
        return LinkFailure(ResultLength);
      }
    }
  }

  // What follows a block written to the file: its digest, and the progress.
  void BlockDone(std::int64_t received) {
    DigestWritten();
    c_.observer.BytesDone(cell_, received, expected_);
  }

  std::string FileDigest() {
    DigestWritten();
    return digest_->Hex();
  }
  std::string SiblingDigest() {
    DigestWritten();
    return siblingDigest_->Hex();
  }

  void DigestWritten() {
    if (!undigested_.empty()) digest_->Add(undigested_);
    if (!siblingUndigested_.empty()) siblingDigest_->Add(siblingUndigested_);
    undigested_.clear();
    siblingUndigested_.clear();
  }

  // Gives the complete picture its shot time and its name.
  FileResult Name() {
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
      return named;
    }
    // Should another program have taken the proposed name meanwhile, the
    // page and entry follow the name actually written.
    if (InUnitFolder(file_.Name()) != c_.outputFileName) ShowName(InUnitFolder(file_.Name()));
    for (FileResult& u : undated_) u.path = file_.Path();
    return named;
  }

  // The rest of the picture's unit: its page and index entry with HTML output
  // on, its lines in the checksum list with the list on.
  SavedPicture WriteCompanions() {
    SavedPicture saved;
    saved.cell = cell_;
    saved.file = c_.outputFileName;
    if (WithSibling()) saved.cameraFile = InUnitFolder(file_.SiblingName());
    saved.undated = undated_;
    bool unitOpen = false;  // the journal keeps it for the next run
    if (c_.htmlOutput) {
      saved.page = PageNameOf(c_.outputFileName);
      FileResult pageDated;
      saved.pageResult =
          WritePicturePage(c_.outputFolder, c_.outputFileName, picture_.record, shot_, &pageDated);
      if (!pageDated) saved.undated.push_back(pageDated);
      // An empty claim is never left as the page: the entry would lead to a
      // blank page.
      if (!saved.pageResult) file_.DropCompanionClaim();
      saved.entry = AddIndexEntry(c_.outputFolder, c_.outputFileName, picture_.record, c_.messages);
      // The unit stays open until its page is written: the next run into the
      // folder writes it. (An entry that failed was tried and told already.)
      unitOpen = !saved.pageResult;
    }
    if (c_.manifest) {
      std::vector<ManifestEntry> lines{{FileDigest(), saved.file}};
      if (!saved.cameraFile.empty()) lines.push_back({SiblingDigest(), saved.cameraFile});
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
    return saved;
  }

  void ShowName(const std::string& name) {
    c_.outputFileName = name;
    c_.observer.OutputNamed(cell_, name);
  }

  bool WithSibling() const { return c_.format == PictureFormat::Jpeg && c_.cameraFileToo; }

  // A name of the unit's folder as a path below the output folder.
  std::string InUnitFolder(const std::string& name) const {
    return (std::filesystem::path(name_.folder) / name).string();
  }

  // A new name per attempt; a stem already in the folder (any name of the
  // unit: the picture's, the camera file's beside it, its page's) gets the
  // first free suffix instead of being written over.
  FileResult CreateOutputFile() {
    NameFacts facts;
    facts.shot = picture_.record ? ShotTime(*picture_.record) : std::nullopt;
    facts.pictureNumber = picture_.number;
    facts.cell = cell_.Number();
    facts.copyTime = MakeTimeStampName(c_.clock);
    name_ = NamePicture(c_.namePattern, facts);
    const std::string extension = c_.format == PictureFormat::Jpeg ? ".jpg" : ".pmp";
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
      siblingUndigested_.insert(siblingUndigested_.end(), data.begin(), data.end());
      const FileResult r = file_.WriteSibling(data);
      if (!r) return r;
    }
    if (headDone_) return Write(data);
    head_.insert(head_.end(), data.begin(), data.end());
    if (head_.size() < kJpegHeaderLength) return {};
    InsertJpegHeader(head_, picture_.Text());
    // The segment adds bytes to the file, not to the camera's count.
    if (c_.exif && picture_.record) {
      const Bytes segment = ExifSegment(*picture_.record);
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
    undigested_.insert(undigested_.end(), bytes.begin(), bytes.end());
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
    record.record = picture_.record;
    record.identity = names.identity;
    record.html = c_.htmlOutput;
    record.manifest = c_.manifest;
    if (c_.manifest) record.digest = FileDigest();
    if (!names.sibling.empty()) {
      record.sibling = InUnitFolder(names.sibling);
      record.siblingIdentity = names.siblingIdentity;
      if (c_.manifest) record.siblingDigest = SiblingDigest();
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

  // The partial file goes first, so that nothing of it is left while the
  // message waits for the user.
  Error Failure(Error error) {
    // The progress of the blocks written comes before the message.
    c_.link.RunDeferred();
    file_.Discard();
    ShowError(error, LanguageOf(c_.uiLanguage), c_.messages);
    return error;
  }
  Error LinkFailure(ResultCode r) { return Failure(LinkError(r)); }
  Error FileFailure(const FileResult& failure) {
    DebugLine("file failure " + std::to_string(failure.failureNumber) + ": " + failure.detail);
    return Failure(ErrorOf(failure));
  }

  DownloadContext& c_;
  const CellNumber cell_;
  const Picture& picture_;
  const std::string path_;       // the picture's file on the camera
  const std::int32_t expected_;  // its size, as its record says
  std::int64_t received_ = 0;    // of the attempt under way
  PictureName name_;             // of the current attempt
  OutputFile file_;
  // The digests of the file and its sibling, of the current attempt.
  std::unique_ptr<Sha256> digest_ = std::make_unique<Sha256>();
  std::unique_ptr<Sha256> siblingDigest_ = std::make_unique<Sha256>();
  // Bytes written to the file and its sibling and not yet in the digests.
  Bytes undigested_;
  Bytes siblingUndigested_;
  Bytes head_;            // the first bytes of a JPEG output, until there are 126
  bool headDone_ = true;  // the header is in (or there is none to put in)
  bool journaled_ = false;
  std::string recorded_;              // the picture's name in the journal
  std::optional<std::int64_t> shot_;  // the picture's shot time, as a file's time
  std::vector<FileResult> undated_;   // the picture could not be given it
};

}  // namespace

Error DownloadPicture(DownloadContext& context, CellNumber cell) {
  return Download(context, cell).Run();
}

}  // namespace tovrex
