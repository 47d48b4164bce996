#pragma once
// The journal of a picture whose page and index entry are still to be
// written: DSCINDEX.jnl beside the index page in the output folder.
//
// A picture, its page and its index entry are one unit. Before the picture
// gets its final name, the download writes down what is still to come (the
// picture's name and identity and its information text); when the page and
// the entry are written, the journal goes. A run stopped in between (killed,
// a crash, the power) leaves the journal, and the next copy run into the
// folder finishes the unit (folder_recovery.h).
//
// The journal is one small text file of CR LF lines, replaced as a whole
// (written under a temporary name and renamed into place), so it is never
// seen half written. Its text is checked when read: the folder may be shared,
// and a journal that does not read back exactly as one the program writes is
// taken for none.

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_safety.h"

namespace tovrex {

inline constexpr const char* kJournalName = "DSCINDEX.jnl";

struct JournalRecord {
  std::string picture;    // the picture file's name, without folder
  std::string infoText;   // its information text, for its page and entry
  FileIdentity identity;  // the picture file (device, inode, size, time of change)
};

std::string FormatJournal(const JournalRecord& record);
// The record `text` holds, or nothing when it is not a journal as written by
// FormatJournal, or names anything but a plain file name in the folder.
std::optional<JournalRecord> ParseJournal(std::string_view text);

// Writes `record` as the folder's journal, in place of any before it.
FileResult WriteJournal(const std::string& outputFolder, const JournalRecord& record);
// Removes the journal; none there is no failure.
FileResult ClearJournal(const std::string& outputFolder);
// The journal's record: nothing when the folder has no journal, or one that
// is no journal of ours (see ParseJournal); a failure when it cannot be read.
FileResult ReadJournal(const std::string& outputFolder, std::optional<JournalRecord>& record);

}  // namespace tovrex
