#include "photoindex/index_update.h"

#include "common/debug_output.h"
#include "common/file_errors.h"
#include "common/paths.h"
#include "photoindex/index_copy.h"
#include "photoindex/index_lines.h"
#include "platform/file_safety.h"

namespace tovrex {
namespace {

FileResult RemoveUnlessMissing(const std::string& path) {
  const FileResult r = RemoveFile(path);
  return IsMissingFile(r) ? FileResult{} : r;
}

class Update {
 public:
  Update(const std::string& folder, const IndexChange& change, const IndexUpdatePolicy& policy)
      : folder_(folder),
        page_(JoinPath(folder, kIndexPageName)),
        old_(JoinPath(folder, kIndexOldName)),
        new_(JoinPath(folder, kIndexNewName)),
        change_(change),
        policy_(policy) {}

  IndexUpdateOutcome Run() {
    if (!Attempt([&] { return RestoreInterruptedIndex(folder_); })) {
      return IndexUpdateOutcome::GivenUp;
    }
    if (!Attempt([&] { return MoveAside(); })) return IndexUpdateOutcome::GivenUp;
    if (!Attempt([&] { return WriteNewPage(); })) {
      GiveBack();
      return refused_ ? IndexUpdateOutcome::Refused : IndexUpdateOutcome::GivenUp;
    }
    if (noBodyLine_) {
      DebugLine("index page: no line begins with the body tag; the page stays as it was");
      GiveBack();
      return putBackFailed_ ? IndexUpdateOutcome::GivenUp : IndexUpdateOutcome::NoBodyLine;
    }
    if (!Attempt([&] { return RenameReplacing(new_, page_); })) return GiveBack();
    // Until the rename is on the disk, DSCINDEX.old stays as the previous page.
    if (!Attempt([&] { return FlushFolder(folder_); })) return IndexUpdateOutcome::Done;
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
      // Not a page of ours to read: trying again or telling it as a file
      // error would not help.
      if (r.failureNumber == FailNotOwnFile) {
        refused_ = true;
        return false;
      }
      if (policy_.reportFailure) policy_.reportFailure(r.failureNumber);
      if (attempt >= policy_.attemptsPerStep) return false;
    }
  }

  FileResult MoveAside() {
    // A FIFO, folder or device under the page's name is not a page; a link
    // is followed to see what it leads to.
    const FileResult what = ProbeRegularFile(page_);
    if (IsMissingFile(what)) {
      existed_ = false;
      return {};
    }
    if (!what) return what;
    const FileResult r = RenameReplacing(page_, old_);
    existed_ = static_cast<bool>(r);
    return IsMissingFile(r) ? FileResult{} : r;
  }

  FileResult WriteNewPage() {
    noBodyLine_ = false;
    FileWriter out;
    FileResult r = out.CreateTemporary(folder_, kIndexNewName);
    if (!r) return r;
    // The new file takes the name from whatever held it, a link included.
    r = RenameReplacing(out.Path(), new_);
    if (!r) {
      (void)RemoveFile(out.Path());
      return r;
    }
    if (existed_) {
      FileReader in;
      r = in.OpenWithin(old_, folder_);
      if (!r) return r;
      out.MatchPermissionsOf(old_);
      const IndexCopyResult copy = CopyPageInserting(in, out, change_.below);
      r = copy.file;
      if (r && !copy.inserted) noBodyLine_ = true;
    } else {
      r = out.Write(change_.newPage);
    }
    if (r && !noBodyLine_) r = out.Flush();
    const FileResult closed = out.Close();
    return r ? closed : r;
  }

  // After a step was given up, or a page without a body line: the previous
  // page back under its name, the new page gone.
  IndexUpdateOutcome GiveBack() {
    if (existed_ && !Attempt([&] { return RenameReplacing(old_, page_); })) putBackFailed_ = true;
    (void)RemoveFile(new_);
    return IndexUpdateOutcome::GivenUp;
  }

  const std::string folder_;
  const std::string page_;
  const std::string old_;
  const std::string new_;
  const IndexChange& change_;
  const IndexUpdatePolicy& policy_;
  bool existed_ = false;
  bool noBodyLine_ = false;
  bool putBackFailed_ = false;
  bool refused_ = false;
};

}  // namespace

IndexUpdateOutcome UpdateIndexPage(const std::string& outputFolder, const IndexChange& change,
                                   const IndexUpdatePolicy& policy) {
  return Update(outputFolder, change, policy).Run();
}

FileResult RestoreInterruptedIndex(const std::string& outputFolder) {
  const std::string page = JoinPath(outputFolder, kIndexPageName);
  const std::string old = JoinPath(outputFolder, kIndexOldName);
  // A link to nothing under the page's name is no page either; anything
  // else there (a page, or what cannot be one) is left to the update.
  const FileResult there = ProbeRegularFile(page);
  if (!IsMissingFile(there)) return {};
  const FileResult aside = ProbeFile(old);
  if (!aside) return {};
  return RenameReplacing(old, page);
}

int RemoveIndexLeftovers(const std::string& outputFolder) {
  int removed = RemoveTemporariesOf(outputFolder, kIndexNewName);
  // RemoveFile never takes a folder.
  if (RemoveFile(JoinPath(outputFolder, kIndexNewName))) ++removed;
  // Only a complete page of our own makes the previous one needless.
  FileIdentity page;
  if (IdentityOf(JoinPath(outputFolder, kIndexPageName), page) && page.regular &&
      RemoveFile(JoinPath(outputFolder, kIndexOldName))) {
    ++removed;
  }
  return removed;
}

}  // namespace tovrex
