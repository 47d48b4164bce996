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
  if (IsOpen() || unnamed_ || !temporary_.empty()) Discard();
}

std::string OutputFile::Candidate(int suffix, const std::string& extension) const {
  return suffix == 0 ? base_ + extension : base_ + "-" + std::to_string(suffix) + extension;
}

FileResult OutputFile::StemTaken(int suffix, bool& taken) const {
  taken = false;
  for (const std::string* extension : {&extension_, &companionExtension_}) {
    if (extension->empty()) continue;
    const std::string path = JoinPath(folder_, Candidate(suffix, *extension));
    const FileResult r = ProbeFile(path);
    if (r) {
      taken = true;
      return r;
    }
    if (!IsMissingFile(r)) return r;
  }
  return {};
}

FileResult OutputFile::FirstFreeStem(int& suffix) const {
  for (; suffix <= kMaxSuffix; ++suffix) {
    bool taken = false;
    const FileResult r = StemTaken(suffix, taken);
    if (!r) return r;
    if (!taken) return r;
  }
  return FailureFromErrno(EEXIST, "create", JoinPath(folder_, base_ + extension_));
}

void OutputFile::Propose(int suffix) {
  suffix_ = suffix;
  name_ = Candidate(suffix, extension_);
  path_ = JoinPath(folder_, name_);
  if (!companionExtension_.empty()) {
    companionName_ = Candidate(suffix, companionExtension_);
    companionPath_ = JoinPath(folder_, companionName_);
  }
}

FileResult OutputFile::Create(const std::string& folder, const std::string& base,
                              const std::string& extension, const std::string& companionExtension) {
  // A file finished before stays; anything unfinished goes.
  if (placed_) {
    placed_ = false;
    claimed_ = false;
  }
  Discard();
  name_.clear();
  companionName_.clear();
  companionPath_.clear();
  folder_ = folder;
  base_ = base;
  extension_ = extension;
  companionExtension_ = companionExtension;

  bool supported = false;
  FileResult r;
  if (!temporaryOnly_) r = writer_.CreateUnnamed(folder, supported);
  if (supported) {
    if (!r) return r;
    unnamed_ = true;
  } else {
    r = writer_.CreateTemporary(folder, base + extension);
    if (!r) {
      r.path = folder;
      return r;
    }
    temporary_ = writer_.Path();
  }
  // The name it will get: the first stem free now. Only Close claims it, so
  // this look can do no harm.
  int suffix = 0;
  r = FirstFreeStem(suffix);
  Propose(suffix);
  if (!r) Discard();
  return r;
}

FileResult OutputFile::Write(std::span<const std::uint8_t> bytes) {
  FileResult r =
      writer_.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!r) r.path = path_;
  return r;
}

FileResult OutputFile::SetTimes(std::int64_t seconds) {
  FileResult r = writer_.SetTimes(seconds);
  if (!r) r.path = path_;
  return r;
}

FileResult OutputFile::ClaimCompanion(const std::string& path) {
  FileWriter claim;
  FileResult r = claim.CreateNew(path);
  if (!r) return r;
  claim_ = claim.Identity();
  claimed_ = true;
  return claim.Close();
}

void OutputFile::DropClaim() {
  if (!claimed_) return;
  claimed_ = false;
  // Only the empty file we made is ours; the companion's writer may have put
  // the real file in its place by now.
  FileIdentity there;
  if (IdentityOf(companionPath_, there) && there.SameFile(claim_) && there.size == 0) {
    (void)RemoveFile(companionPath_);
  }
}

FileResult OutputFile::Close(const NamingHook& beforeNaming) {
  if (!unnamed_ && temporary_.empty()) return writer_.Close();
  FileResult r = writer_.Flush();
  const FileIdentity identity = writer_.Identity();
  if (r && !temporary_.empty()) {
    // A file with a name of its own is renamed closed (some systems refuse
    // to rename an open file).
    r = writer_.Close();
  }
  for (int suffix = suffix_; r;) {
    r = FirstFreeStem(suffix);
    if (!r) break;
    Propose(suffix);
    if (beforeNaming) beforeNaming({name_, companionName_, identity});
    if (!companionPath_.empty()) {
      r = ClaimCompanion(companionPath_);
      if (!r) {
        if (r.failureNumber != FailFileAlreadyOpen) break;
        r = {};
        ++suffix;
        continue;
      }
    }
    r = unnamed_ ? writer_.LinkAs(path_) : RenameNoReplace(temporary_, path_);
    if (r) {
      placed_ = true;
      unnamed_ = false;
      temporary_.clear();
      break;
    }
    DropClaim();
    // Taken since the look: the next free stem.
    if (r.failureNumber != FailFileAlreadyOpen) break;
    r = {};
    ++suffix;
  }
  if (r) r = FlushFolder(folder_);
  const FileResult closed = writer_.Close();
  if (r) r = closed;
  // An unnamed file that could not be named is gone with its handle.
  unnamed_ = false;
  if (!r) {
    if (r.path.empty() || r.path == writer_.Path()) r.path = path_;
    Discard();
  }
  return r;
}

void OutputFile::Discard() {
  if (IsOpen()) (void)writer_.Close();
  unnamed_ = false;
  if (!temporary_.empty()) (void)RemoveFile(temporary_);
  temporary_.clear();
  DropClaim();
  // Forget the path: a later file of the same name is someone else's.
  if (placed_) (void)RemoveFile(path_);
  placed_ = false;
  path_.clear();
  companionPath_.clear();
}

}  // namespace tovrex
