#pragma once
// Whether the output folder can take pictures now, learned before the camera
// is asked: the windows show it beside the free space and refuse to start a
// copy into a folder that is gone or cannot be written.

#include <optional>
#include <string>

#include "common/texts.h"

namespace tovrex {

struct FolderProblem {
  bool missing = false;  // gone (deleted after it was chosen); otherwise not writable
  std::string reason;    // the system's reason ("Read-only file system")
};

// Nothing when new files can be made in `folder`.
std::optional<FolderProblem> OutputFolderProblem(const std::string& folder);

// "The output folder cannot be written: FOLDER" and the system's reason on a
// line of its own, or "The output folder no longer exists: FOLDER".
std::string FolderProblemMessage(const FolderProblem& problem, const std::string& folder,
                                 Language language);

}  // namespace tovrex
