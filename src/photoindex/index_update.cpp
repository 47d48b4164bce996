#include "photoindex/index_update.h"

#include "common/debug_output.h"
#include "common/paths.h"
#include "photoindex/index_copy.h"
#include "photoindex/index_lines.h"
#include "platform/file_safety.h"

namespace tovrex {
namespace {

class Update {
 public:
  Update(const std::string& folder, const IndexChange& change, const IndexUpdatePolicy& policy)
      : page_(JoinPath(folder, kIndexPageName)),
        old_(JoinPath(folder, kIndexOldName)),
        new_(JoinPath(folder, kIndexNewName)),
        change_(change),
        policy_(policy) {}

  IndexUpdateOutcome Run() {
    if (!Attempt([&] { return RestoreInterrupted(); })) return IndexUpdateOutcome::GivenUp;
    if (!Attempt([&] { return MoveAside(); })) return IndexUpdateOutcome::GivenUp;
    if (!Attempt([&] { return WriteNewPage(); })) return GiveBack();
    if (!Attempt([&] { return RenameReplacing(new_, page_); })) return GiveBack();
    // Until the rename is on the disk, DSCINDEX.old stays as the previous page.
    if (!Attempt([&] { return FlushFolder(FolderOf(page_)); })) return IndexUpdateOutcome::Done;
    if (existed_) Attempt([&] { return RemoveUnlessMissing(old_); });
    return IndexUpdateOutcome::Done;
  }

 private:
  template <typename Step>
  bool Attempt(Step step) {
    for (int attempt = 1;; ++attempt) {
      const FileResult r = step();
      if (r) return true;
      DebugLine("index page: " + r.detail);
      if (policy_.reportFailure) policy_.reportFailure(r.failureNumber);
      if (attempt >= policy_.attemptsPerStep) return false;
    }
  }

  FileResult RestoreInterrupted() {
    const FileResult page = ProbeFile(page_);
    if (!IsMissingFile(page)) return {};
    const FileResult old = ProbeFile(old_);
    if (!old) return {};
    return RenameReplacing(old_, page_);
  }

  FileResult MoveAside() {
    const FileResult r = RenameReplacing(page_, old_);
    existed_ = static_cast<bool>(r);
    return IsMissingFile(r) ? FileResult{} : r;
  }

  FileResult WriteNewPage() {
    FileWriter out;
    FileResult r = out.Create(new_, CreateMode::Replace);
    if (!r) return r;
    if (existed_) {
      FileReader in;
      r = in.Open(old_);
      if (!r) return r;
      out.MatchPermissionsOf(old_);
      const IndexCopyResult copy = CopyPageInserting(in, out, change_.below);
      r = copy.file;
      if (r && !copy.inserted) DebugLine("index page: no line begins with the body tag");
    } else {
      r = out.Write(change_.newPage);
    }
    if (r) r = out.Flush();
    const FileResult closed = out.Close();
    return r ? closed : r;
  }

  // After a step was given up: the previous page back under its name, the
  // unfinished new page gone.
  IndexUpdateOutcome GiveBack() {
    if (existed_) Attempt([&] { return RenameReplacing(old_, page_); });
    (void)RemoveFile(new_);
    return IndexUpdateOutcome::GivenUp;
  }

  static FileResult RemoveUnlessMissing(const std::string& path) {
    const FileResult r = RemoveFile(path);
    return IsMissingFile(r) ? FileResult{} : r;
  }

  const std::string page_;
  const std::string old_;
  const std::string new_;
  const IndexChange& change_;
  const IndexUpdatePolicy& policy_;
  bool existed_ = false;
};

}  // namespace

IndexUpdateOutcome UpdateIndexPage(const std::string& outputFolder, const IndexChange& change,
                                   const IndexUpdatePolicy& policy) {
  return Update(outputFolder, change, policy).Run();
}

}  // namespace tovrex
