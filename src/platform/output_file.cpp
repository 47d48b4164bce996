#include "platform/output_file.h"

#include <cerrno>
#include <string_view>

#include "common/file_errors.h"
#include "common/paths.h"

namespace tovrex {
namespace {

// Bounds the search in a folder that answers "taken" to every name.
constexpr int kMaxSuffix = 9999;

}  // namespace

OutputFile::~OutputFile() {
  if (IsOpen()) Discard();
}

std::string OutputFile::Candidate(int suffix) const {
  return suffix == 0 ? base_ + extension_ : base_ + "-" + std::to_string(suffix) + extension_;
}

FileResult OutputFile::Create(const std::string& folder, const std::string& base,
                              const std::string& extension) {
  Discard();
  name_.clear();
  folder_ = folder;
  base_ = base;
  extension_ = extension;

  bool supported = false;
  FileResult r = writer_.CreateUnnamed(folder, supported);
  if (supported) {
    if (!r) return r;
    unnamed_ = true;
    // The name it will get: the first one free now. Only the link at Close
    // claims it, so this look can do no harm.
    for (suffix_ = 0; suffix_ < kMaxSuffix; ++suffix_) {
      if (!ProbeFile(JoinPath(folder_, Candidate(suffix_)))) break;
    }
    name_ = Candidate(suffix_);
    path_ = JoinPath(folder_, name_);
    return r;
  }

  for (suffix_ = 0; suffix_ <= kMaxSuffix; ++suffix_) {
    const std::string path = JoinPath(folder, Candidate(suffix_));
    r = writer_.Create(path, CreateMode::NewOnly);
    if (r) {
      name_ = Candidate(suffix_);
      path_ = path;
      placed_ = true;
      return r;
    }
    if (r.failureNumber == FailFileAlreadyOpen) continue;  // taken: the next suffix
    // Creating finds nothing only when the folder itself is missing.
    if (r.failureNumber == FailFileNotFound) r.failureNumber = FailPathNotFound;
    return r;
  }
  return FailureFromErrno(EEXIST, "create " + JoinPath(folder, base + extension));
}

FileResult OutputFile::Write(std::span<const std::uint8_t> bytes) {
  return writer_.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

FileResult OutputFile::Close() {
  if (!IsOpen()) return writer_.Close();
  FileResult r = writer_.Flush();
  if (r && unnamed_) {
    for (;; ++suffix_) {
      const std::string path = JoinPath(folder_, Candidate(suffix_));
      r = writer_.LinkAs(path);
      if (r) {
        name_ = Candidate(suffix_);
        path_ = path;
        placed_ = true;
        unnamed_ = false;
        break;
      }
      // Taken since Create: the next free name.
      if (r.failureNumber != FailFileAlreadyOpen || suffix_ >= kMaxSuffix) break;
    }
    if (r) r = FlushFolder(folder_);
  }
  const FileResult closed = writer_.Close();
  if (r) r = closed;
  // An unnamed file that could not be named is gone with its handle.
  unnamed_ = false;
  return r;
}

void OutputFile::Discard() {
  if (IsOpen()) (void)writer_.Close();
  unnamed_ = false;
  // Forget the path: a later file of the same name is someone else's.
  if (placed_) (void)RemoveFile(path_);
  placed_ = false;
  path_.clear();
}

}  // namespace tovrex
