#pragma once
// Thumbnails made and written by a few threads while the folder is still
// being walked: decoding is most of a gallery's cost, and a folder of a
// thousand pictures is built in a fraction of the time on a machine with
// cores to spare. Each thread has a maker of its own; the pictures waiting
// are few, so memory stays small.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/bytes.h"
#include "gallery/thumbnail.h"
#include "platform/file_safety.h"

namespace tovrex {

struct ThumbnailJob {
  std::size_t entry = 0;  // the caller's number for the picture
  std::string name;       // the thumbnail's file in the folder
  Bytes jpeg;             // the picture's JPEG stream
  PictureRotation rotation = PictureRotation::None;
};

struct ThumbnailDone {
  std::size_t entry = 0;
  std::string name;
  ThumbnailFailure failure = ThumbnailFailure::None;
  std::string reason;
  int width = 0;
  int height = 0;
  FileResult written;    // of the thumbnail's file, when it was made
  bool skipped = false;  // made, but not written: another write had failed
};

class ThumbnailPool {
 public:
  // Writes the thumbnails into `folder` (each new under a temporary name,
  // flushed, renamed to its name). `threads` 0: as many as the machine has
  // cores, at most four.
  explicit ThumbnailPool(std::string folder, unsigned threads = 0);
  ~ThumbnailPool();
  ThumbnailPool(const ThumbnailPool&) = delete;
  ThumbnailPool& operator=(const ThumbnailPool&) = delete;

  // Waits while enough pictures wait already.
  void Submit(ThumbnailJob job);
  // Waits for every job; what each gave, in the order they were submitted.
  std::vector<ThumbnailDone> Finish();

 private:
  void Work();

  const std::string folder_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<ThumbnailJob> waiting_;
  std::vector<ThumbnailDone> done_;
  std::vector<std::size_t> order_;  // entries as submitted
  bool finishing_ = false;
  bool writeFailed_ = false;  // the folder refused one: the others are not written
  std::size_t most_ = 8;
  std::vector<std::thread> threads_;
};

// Writes one thumbnail file as ThumbnailPool does.
FileResult WriteThumbnail(const std::string& folder, const std::string& name, const Bytes& jpeg);

}  // namespace tovrex
