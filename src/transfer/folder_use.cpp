/*
 * Turns the folder's state and a write check into an optional problem, and that problem into the
 * text shown to the user.
 */
#include "transfer/folder_use.h"

#include <cerrno>
#include <cstring>

#include "platform/folder_access.h"

namespace tovrex {

std::optional<FolderProblem> OutputFolderProblem(const std::string& folder) {
  FolderProblem problem;
  switch (FolderState(folder)) {
    case FolderKind::Missing:
      problem.missing = true;
      return problem;
    case FolderKind::Other:
      // The write check may give no reason here; the fallback keeps a non-folder from being
      // reported with an empty one.
      problem.reason = FolderWriteProblem(folder);
      // Something else, such as a file, stands at the folder's path.
      if (problem.reason.empty()) problem.reason = std::strerror(ENOTDIR);
      return problem;
    case FolderKind::Folder:
      break;
  }
  problem.reason = FolderWriteProblem(folder);
  if (problem.reason.empty()) return std::nullopt;
  return problem;
}

// A missing folder is told first, so a reason set beside it is not shown.
std::string FolderProblemMessage(const FolderProblem& problem, const std::string& folder,
                                 Language language) {
  if (problem.missing) return Text(TextId::FolderMissing, language) + folder;
  std::string text = Text(TextId::FolderNotWritable, language) + folder;
  if (!problem.reason.empty()) text += kCrLf + problem.reason;
  return text;
}

}  // namespace tovrex
