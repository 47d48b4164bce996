/*
 * Runs thumbnail jobs on worker threads behind a bounded queue. Submit blocks while the queue is
 * full, Work takes jobs, makes and writes thumbnails, and Finish joins the threads and sorts the
 * results. One mutex guards the queue, results and flags. Jobs must be submitted before Finish,
 * because no thread is left to take them afterwards.
 */
#include "gallery/thumbnail_pool.h"

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "common/paths.h"

namespace tovrex {

FileResult WriteThumbnail(const std::string& folder, const std::string& name, const Bytes& jpeg) {
  FileWriter file;
  FileResult r = file.CreateTemporary(folder, name);
  if (!r) return r;
  // The temporary file lies in the target folder, so the rename need not cross file systems.
  const std::string temporary = file.Path();
  r = file.Write(std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()));
  if (r) r = file.Flush();
  // Closed even after a failed write, but the first error is the one returned.
  const FileResult closed = file.Close();
  if (r) r = closed;
  if (r) r = RenameReplacing(temporary, JoinPath(folder, name));
  if (!r) (void)RemoveFile(temporary);
  return r;
}

ThumbnailPool::ThumbnailPool(std::string folder, unsigned threads) : folder_(std::move(folder)) {
  // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1, and 16
  // cores become 4.
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  most_ = 2 * threads;
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

ThumbnailPool::~ThumbnailPool() { (void)Finish(); }

void ThumbnailPool::Submit(ThumbnailJob job) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return waiting_.size() < most_; });
  order_.push_back(job.entry);
  waiting_.push_back(std::move(job));
  // Submitters and workers wait on the same condition, so waking just one could wake the wrong
  // kind.
  changed_.notify_all();
}

std::vector<ThumbnailDone> ThumbnailPool::Finish() {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  // In the order of submission, whichever thread finished first.
  std::unordered_map<std::size_t, std::size_t> at;
  // Entry numbers must be distinct, as one result is kept for each.
  for (std::size_t i = 0; i < done_.size(); ++i) at[done_[i].entry] = i;
  std::vector<ThumbnailDone> ordered;
  ordered.reserve(order_.size());
  for (const std::size_t entry : order_) {
    if (const auto found = at.find(entry); found != at.end()) {
      ordered.push_back(std::move(done_[found->second]));
    }
  }
  done_.clear();
  order_.clear();
  return ordered;
}

void ThumbnailPool::Work() {
  ThumbnailMaker maker;
  for (;;) {
    ThumbnailJob job;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !waiting_.empty() || finishing_; });
      // Finishing ends a thread only once the queue is empty, so jobs already submitted are still
      // done.
      if (waiting_.empty()) return;
      job = std::move(waiting_.front());
      waiting_.pop_front();
    }
    changed_.notify_all();
    Thumbnail made = maker.Make(job.jpeg, job.rotation);
    // Frees the source picture before the slower disk work.
    job.jpeg = Bytes();
    ThumbnailDone done;
    done.entry = job.entry;
    done.name = job.name;
    done.failure = made.failure;
    done.reason = std::move(made.reason);
    done.width = made.width;
    done.height = made.height;
    if (made.failure == ThumbnailFailure::None) {
      bool skip = false;
      {
        std::lock_guard lock(mutex_);
        skip = writeFailed_;
      }
      if (skip) {
        done.written = FailureFromErrno(ECANCELED, "write", JoinPath(folder_, job.name));
        done.skipped = true;
      } else {
        done.written = WriteThumbnail(folder_, job.name, made.jpeg);
      }
    }
    std::lock_guard lock(mutex_);
    if (!done.written && !done.skipped) writeFailed_ = true;
    done_.push_back(std::move(done));
  }
}

}  // namespace tovrex
