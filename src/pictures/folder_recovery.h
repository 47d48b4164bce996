#pragma once
// What a copy run does first in its output folder, holding the folder's lock
// and before its first download: it finishes what an interrupted run left
// (the page, index entry and checksum lines of a picture that was named just
// before the run was stopped, as the journal tells), takes back the first
// file of a pair whose second file never got its name (so that no half of a
// pair is left), and removes the temporary files that interrupted writes of
// pictures, pages, the index page, the checksum list and the journal left,
// in the output folder and in the subfolders the journal names.

#include <string>
#include <vector>

#include "common/message_box.h"
#include "pictures/download.h"

namespace tovrex {

struct FolderRecovery {
  // Pictures an interrupted run had named, whose page, entry and checksum
  // lines were written now (cell 0; with their outcomes). An index entry or
  // a checksum line that was there already is not written again, nor a page.
  std::vector<SavedPicture> finished;
  int leftoversRemoved = 0;  // temporary files removed
};

// Call once per copy run, under the folder's lock, before the first
// download. Works whatever the run's own format and HTML option: what was
// begun is finished. An index entry that fails shows its "S-HTML ERR"
// message as a download's would; nothing else is shown. A folder that does
// not exist or cannot be read gives an empty result.
FolderRecovery RecoverOutputFolder(const std::string& outputFolder, MessageSink& messages);

}  // namespace tovrex
