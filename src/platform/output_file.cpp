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
  for (const Member* m : {&main_, &sibling_}) {
    if (m->writer.IsOpen() || m->unnamed || !m->temporary.empty()) {
      Discard();
      return;
    }
  }
}

std::string OutputFile::Candidate(int suffix, const std::string& extension) const {
  return suffix == 0 ? base_ + extension : base_ + "-" + std::to_string(suffix) + extension;
}

FileResult OutputFile::StemTaken(int suffix, bool& taken) const {
  taken = false;
  for (const std::string* extension :
       {&main_.extension, &companionExtension_, &sibling_.extension}) {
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
  return FailureFromErrno(EEXIST, "create", JoinPath(folder_, base_ + main_.extension));
}

void OutputFile::Propose(int suffix) {
  suffix_ = suffix;
  for (Member* m : {&main_, &sibling_}) {
    if (m->extension.empty()) continue;
    m->name = Candidate(suffix, m->extension);
    m->path = JoinPath(folder_, m->name);
  }
  if (!companionExtension_.empty()) {
    companionName_ = Candidate(suffix, companionExtension_);
    companionPath_ = JoinPath(folder_, companionName_);
  }
}

FileResult OutputFile::Open(Member& m) {
  bool supported = false;
  FileResult r;
  if (!temporaryOnly_) r = m.writer.CreateUnnamed(folder_, supported);
  if (supported) {
    if (r) m.unnamed = true;
    return r;
  }
  r = m.writer.CreateTemporary(folder_, base_ + m.extension);
  if (!r) {
    r.path = folder_;
    return r;
  }
  m.temporary = m.writer.Path();
  return r;
}

FileResult OutputFile::Create(const std::string& folder, const std::string& base,
                              const std::string& extension, const std::string& companionExtension,
                              const std::string& siblingExtension) {
  // A file finished before stays; anything unfinished goes.
  for (Member* m : {&main_, &sibling_}) m->placed = false;
  claimed_ = false;
  Discard();
  for (Member* m : {&main_, &sibling_}) m->name.clear();
  companionName_.clear();
  companionPath_.clear();
  folder_ = folder;
  base_ = base;
  main_.extension = extension;
  sibling_.extension = siblingExtension;
  companionExtension_ = companionExtension;

  FileResult r = Open(main_);
  if (r && !sibling_.extension.empty()) r = Open(sibling_);
  if (!r) {
    Discard();
    return r;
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
  FileResult r = main_.writer.Write(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!r) r.path = main_.path;
  return r;
}

FileResult OutputFile::WriteSibling(std::span<const std::uint8_t> bytes) {
  FileResult r = sibling_.writer.Write(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!r) r.path = sibling_.path;
  return r;
}

FileResult OutputFile::SetTimes(std::int64_t seconds) {
  for (Member* m : {&main_, &sibling_}) {
    if (m->extension.empty()) continue;
    FileResult r = m->writer.SetTimes(seconds);
    if (!r) {
      r.path = m->path;
      return r;
    }
  }
  return {};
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

FileResult OutputFile::Finish(Member& m) {
  FileResult r = m.writer.Flush();
  m.identity = m.writer.Identity();
  // A file with a name of its own is renamed closed (some systems refuse to
  // rename an open file).
  if (r && !m.temporary.empty()) r = m.writer.Close();
  return r;
}

FileResult OutputFile::Place(Member& m) {
  const FileResult r = m.unnamed ? m.writer.LinkAs(m.path) : RenameNoReplace(m.temporary, m.path);
  if (r) {
    m.placed = true;
    m.unnamed = false;
    m.temporary.clear();
  }
  return r;
}

FileResult OutputFile::NameAtAFreeStem(const NamingHook& beforeNaming) {
  const bool withSibling = !sibling_.extension.empty();
  const FileIdentity identity = main_.identity;
  const FileIdentity siblingIdentity = withSibling ? sibling_.identity : FileIdentity{};
  FileResult r;
  for (int suffix = suffix_; r;) {
    r = FirstFreeStem(suffix);
    if (!r) break;
    Propose(suffix);
    if (beforeNaming) {
      beforeNaming({main_.name, companionName_, identity, withSibling ? sibling_.name : "",
                    siblingIdentity});
    }
    if (!companionPath_.empty()) {
      r = ClaimCompanion(companionPath_);
      if (!r) {
        if (r.failureNumber != FailFileAlreadyOpen) break;
        r = {};
        ++suffix;
        continue;
      }
    }
    r = Place(main_);
    // The sibling is named last: a stop in between leaves the first file
    // without it, which the caller's journal tells (and takes it back).
    if (r && withSibling) {
      r = Place(sibling_);
      if (!r) {
        // The first file leaves the stem again, under a temporary name, to
        // be named with the sibling at the next stem.
        const std::string aside = JoinPath(folder_, TemporaryNameOf(base_ + main_.extension));
        const FileResult moved = RenameNoReplace(main_.path, aside);
        if (moved) {
          main_.placed = false;
          main_.temporary = aside;
        } else {
          r = moved;
        }
      }
    }
    if (r) break;
    DropClaim();
    // Taken since the look: the next free stem.
    if (r.failureNumber != FailFileAlreadyOpen) break;
    r = {};
    ++suffix;
  }
  return r;
}

FileResult OutputFile::Close(const NamingHook& beforeNaming) {
  const bool withSibling = !sibling_.extension.empty();
  if (!main_.unnamed && main_.temporary.empty()) return main_.writer.Close();
  FileResult r = Finish(main_);
  if (r && withSibling) r = Finish(sibling_);
  if (r) r = NameAtAFreeStem(beforeNaming);
  if (r) r = FlushFolder(folder_);
  FileResult closed = main_.writer.Close();
  if (withSibling) {
    const FileResult siblingClosed = sibling_.writer.Close();
    if (closed) closed = siblingClosed;
  }
  if (r) r = closed;
  // An unnamed file that could not be named is gone with its handle.
  main_.unnamed = false;
  sibling_.unnamed = false;
  if (!r) {
    if (r.path.empty() || r.path == main_.writer.Path()) r.path = main_.path;
    Discard();
  }
  return r;
}

void OutputFile::DiscardMember(Member& m) {
  if (m.writer.IsOpen()) (void)m.writer.Close();
  m.unnamed = false;
  if (!m.temporary.empty()) (void)RemoveFile(m.temporary);
  m.temporary.clear();
  // Forget the path: a later file of the same name is someone else's.
  if (m.placed) (void)RemoveFile(m.path);
  m.placed = false;
  m.path.clear();
}

void OutputFile::Discard() {
  DiscardMember(sibling_);
  DiscardMember(main_);
  DropClaim();
  companionPath_.clear();
}

}  // namespace tovrex
