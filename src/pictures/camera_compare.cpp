/*
 * Streams each picture from the camera and feeds every block to all files that may hold it, so one
 * read serves several files. CompareWithCamera runs a Comparer, which lists the folder's files,
 * announces the cells it will read, then reads them in cell order through ReadAndCompare. There
 * one Candidate per file moves through its file in step with the camera's blocks. Verdicts wait
 * until the reads are over, because equalTo_ must first tell whether a file that differs from one
 * picture equals another.
 */
#include "pictures/camera_compare.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "camera/file_read.h"
#include "camera/session.h"
#include "common/debug_output.h"
#include "common/paths.h"
#include "pictures/download.h"
#include "pictures/folder_inventory.h"
#include "pictures/jpeg_header.h"

namespace tovrex {
namespace {

// Reads exactly `length` bytes unless the file ends first; false on a failure.
bool ReadFully(FileReader& reader, char* buffer, std::size_t length, std::size_t& got) {
  got = 0;
  while (got < length) {
    std::size_t n = 0;
    if (!reader.Read(buffer + got, length - got, n)) return false;
    if (n == 0) break;
    got += n;
  }
  return true;
}

// One file compared with the picture being read.
class Candidate {
 public:
  // A file that cannot be opened leaves equal_ false, so it counts as differing and the comparison
  // goes on. The listed file is kept by reference and must outlive the candidate.
  Candidate(const std::string& folder, const FolderPictureFile& file) : file_(file) {
    equal_ = static_cast<bool>(reader_.OpenWithin(JoinPath(folder, file.path), folder));
    // A JPEG file's own header and Exif segment are not the camera's.
    if (equal_ && file.format == PictureFormat::Jpeg) Skip(file.streamAt);
  }

  // The camera's bytes from `offset` on.
  void Compare(std::int64_t offset, std::span<const std::uint8_t> data) {
    // After the first difference the file is not read any further, though blocks still arrive for
    // the other candidates.
    if (!equal_) return;
    if (file_.format == PictureFormat::Jpeg) {
      // The camera's record and start-of-image marker have no counterpart.
      const std::int64_t from =
          std::max<std::int64_t>(0, static_cast<std::int64_t>(kJpegHeaderLength) - offset);
      // With a 126-byte header, a first block of 100 bytes is passed over whole; the next, at
      // offset 100, loses 26 bytes and is compared from there.
      if (from >= static_cast<std::int64_t>(data.size())) return;
      data = data.subspan(static_cast<std::size_t>(from));
    }
    buffer_.resize(data.size());
    std::size_t got = 0;
    equal_ = ReadFully(reader_, buffer_.data(), data.size(), got) && got == data.size() &&
             std::memcmp(buffer_.data(), data.data(), data.size()) == 0;
  }

  // Whether the file ended with the camera's last byte and was equal so far.
  bool EqualToTheEnd() {
    // The one-byte read moves the file on, so this is asked once, after the last block. Getting no
    // byte shows that nothing follows the picture; a read failure counts as not equal.
    if (!equal_) return false;
    char extra = 0;
    std::size_t got = 0;
    return ReadFully(reader_, &extra, 1, got) && got == 0;
  }

 private:
  void Skip(std::int64_t bytes) {
    // A negative position skips nothing; a file that ends before its stream starts is not equal.
    std::vector<char> skipped(static_cast<std::size_t>(std::max<std::int64_t>(bytes, 0)));
    std::size_t got = 0;
    equal_ = ReadFully(reader_, skipped.data(), skipped.size(), got) && got == skipped.size();
  }

  const FolderPictureFile& file_;
  FileReader reader_;
  bool equal_ = false;
  std::vector<char> buffer_;
};

class Comparer {
 public:
  explicit Comparer(ComparisonContext& c) : c_(c) {}

  CameraComparison Run() {
    CameraComparison out;
    out.folder = ListFolderPictures(c_.folder, c_.pictures, files_);
    if (!out.folder) return out;
    // Which cell each file was found equal to.
    equalTo_.assign(files_.size(), {});
    // Uses the same test as the candidate search below, so the observer hears of exactly the cells
    // that will be read, unless a failure stops the run.
    std::vector<CellNumber> planned;
    for (const CellNumber cell : AllCells()) {
      if (c_.pictures[cell].number == kNoPicture) continue;
      for (const FolderPictureFile& file : files_) {
        if (std::find(file.cells.begin(), file.cells.end(), cell) != file.cells.end()) {
          planned.push_back(cell);
          break;
        }
      }
    }
    c_.observer.ReadsPlanned(planned);
    std::vector<PictureComparison> compared;
    for (const CellNumber cell : AllCells()) {
      if (c_.pictures[cell].number == kNoPicture) continue;
      PictureComparison p;
      p.cell = cell;
      std::vector<std::size_t> candidates;
      for (std::size_t f = 0; f < files_.size(); ++f) {
        const auto& cells = files_[f].cells;
        if (std::find(cells.begin(), cells.end(), cell) != cells.end()) candidates.push_back(f);
      }
      if (!candidates.empty()) {
        out.failure = ReadAndCompare(cell, candidates, p);
        // The failed picture is left out of the result, while those compared before it still get
        // their verdicts.
        if (out.failure) break;
      }
      compared.push_back(p);
    }
    // A file counts as the picture's when it equals it; one that equals no
    // picture at all makes the picture it seemed to hold differ.
    for (PictureComparison& p : compared) {
      if (p.match == PictureMatch::NotOnCamera || p.files.empty()) {
        out.pictures.push_back(p);
        continue;
      }
      std::vector<ComparedFile> files;
      bool any = false;
      bool stray = false;
      // Say files a and b are both candidates for cells 1 and 2, a equals 1 and b equals 2. For
      // cell 1, b is dropped as the other's and the match is Same. If b equalled neither, it would
      // be stray and both cells would be Differs.
      for (const ComparedFile& file : p.files) {
        const std::size_t f = IndexOf(file.path);
        const bool equalsSomething = !equalTo_[f].empty();
        if (file.same) {
          any = true;
          files.push_back(file);
        } else if (!equalsSomething) {
          stray = true;
          files.push_back(file);
        }
      }
      p.files = files;
      p.match = any && !stray ? PictureMatch::Same : PictureMatch::Differs;
      out.pictures.push_back(p);
    }
    for (const FolderPictureFile& file : files_) {
      if (file.cells.empty()) out.onlyInFolder.push_back(file.path);
    }
    return out;
  }

 private:
  std::size_t IndexOf(const std::string& path) const {
    for (std::size_t f = 0; f < files_.size(); ++f) {
      if (files_[f].path == path) return f;
    }
    // Not reached for paths taken from files_, as those in p.files are.
    return 0;
  }

  Error ReadAndCompare(CellNumber cell, const std::vector<std::size_t>& candidates,
                       PictureComparison& p) {
    const std::int32_t expected = c_.pictures[cell].FileSize();
    c_.observer.PictureRead(cell);
    for (int attempt = 1;; ++attempt) {
      // Each attempt opens the files afresh, since the previous one has moved their readers on;
      // offset starts at 0 again with them.
      std::vector<std::unique_ptr<Candidate>> open;
      for (const std::size_t f : candidates) {
        open.push_back(std::make_unique<Candidate>(c_.folder, files_[f]));
      }
      std::int64_t offset = 0;
      const CameraFileRead read =
          ReadCameraFile(c_.link, c_.pictures[cell].number, expected, c_.dataTimeout,
                         c_.emptyReplyLimit, [&](std::span<const std::uint8_t> data) {
                           for (auto& candidate : open) candidate->Compare(offset, data);
                           offset += static_cast<std::int64_t>(data.size());
                           c_.observer.BytesDone(cell, offset, expected);
                         });
      if (read.failure) {
        ShowError(read.failure, LanguageOf(c_.uiLanguage), c_.messages);
        return read.failure;
      }
      if (read.missing) {
        p.match = PictureMatch::NotOnCamera;
        for (const std::size_t f : candidates) p.files.push_back({files_[f].path, false});
        return {};
      }
      if (read.received != expected) {
        DebugLine("verify: length " + std::to_string(read.received) + " of " +
                  std::to_string(expected));
        // With three attempts, two wrong lengths are retried and the third ends the run with a
        // length error. A link failure ends it at once.
        if (attempt == kDownloadAttempts) {
          const Error failed = LinkError(ResultLength);
          ShowError(failed, LanguageOf(c_.uiLanguage), c_.messages);
          return failed;
        }
        continue;
      }
      for (std::size_t i = 0; i < candidates.size(); ++i) {
        const bool same = open[i]->EqualToTheEnd();
        // Recorded only after a read of the right length, so an abandoned attempt leaves nothing
        // in equalTo_ or p.files.
        if (same) equalTo_[candidates[i]].push_back(cell);
        p.files.push_back({files_[candidates[i]].path, same});
      }
      p.match = PictureMatch::Differs;  // settled once every picture is read
      return {};
    }
  }

  ComparisonContext& c_;
  std::vector<FolderPictureFile> files_;
  std::vector<std::vector<CellNumber>> equalTo_;
};

}  // namespace

CameraComparison CompareWithCamera(ComparisonContext& context) { return Comparer(context).Run(); }

}  // namespace tovrex
