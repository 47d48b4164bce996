#pragma once
// The journal of the pictures whose page or index entry are still to be
// written: DSCINDEX.jnl beside the index page in the output folder.
//
// A picture's unit is its files (the JPEG file, and the camera file beside it
// when both are kept, or the camera file alone), its page, its index entry
// and its lines in the checksum list (manifest.h). Before the files get
// their final names, the download writes down what is still to come (the
// files' names, identities and digests, the picture's information text, and
// whether a page and entry and checksum lines belong to it); when all of it
// is written, the unit's record goes. A run stopped in between
// (killed, a crash, the power), or a page that could not be written, leaves
// the record, and the next copy run into the folder finishes the unit
// (folder_recovery.h). The journal holds one record per open unit.
//
// The journal is one small text file of CR LF lines, replaced as a whole
// (written under a temporary name and renamed into place), so it is never
// seen half written. The folder may be shared: the journal is trusted only
// when it is this user's own file (not a link, nobody else may write it) and
// its last line is the keyed check of the lines before it under this user's
// secret key (platform/journal_key.h). Any other journal is taken for none.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "camera/picture_record.h"
#include "platform/file_safety.h"

namespace tovrex {

inline constexpr const char* kJournalName = "DSCINDEX.jnl";

struct JournalRecord {
  // The picture file (the one the page shows), by its path below the output
  // folder ("75NE07K.jpg", "1997/05/19970523-140741.jpg").
  std::string picture;
  // Its record, for its page and entry (kept as its information text);
  // nothing for a picture without one.
  std::optional<PictureRecord> record;
  FileIdentity identity;  // the picture file (device, inode, size, time of change)
  std::string digest;     // its SHA-256 for the checksum list; empty without one
  // The camera file named after it with the same stem (a picture kept in
  // both formats); empty for a unit of one file.
  std::string sibling;
  FileIdentity siblingIdentity;
  std::string siblingDigest;
  bool html = true;       // a page and an index entry belong to the unit
  bool manifest = false;  // the files' lines in the checksum list belong to it

  // The unit's files, the one named last at the end.
  std::vector<std::pair<std::string, FileIdentity>> Files() const;
};

// The journal's text of `records`, checked under `key`.
std::string FormatJournal(const std::vector<JournalRecord>& records, std::string_view key);
// The records `text` holds, or nothing when it is not a journal as written by
// FormatJournal with `key` (or by the program's earlier journal form, whose
// units are a picture with its page and entry), or names anything but a
// path inside the output folder: parts joined by "/", none of them empty or
// hidden, at most three folders deep.
std::optional<std::vector<JournalRecord>> ParseJournal(std::string_view text, std::string_view key);

// Adds `record` to the folder's journal, in place of a record of the same
// picture. Without a key of this user nothing is written (a failure).
FileResult WriteJournal(const std::string& outputFolder, const JournalRecord& record);
// Writes exactly `records` as the journal; none removes it.
FileResult WriteJournal(const std::string& outputFolder, const std::vector<JournalRecord>& records);
// Removes the record of `picture`, and the journal with its last record.
FileResult DropFromJournal(const std::string& outputFolder, const std::string& picture);
// Removes the journal; none there is no failure.
FileResult ClearJournal(const std::string& outputFolder);
// The journal's records: none when the folder has no journal, or one that is
// not ours (see above); a failure when it cannot be read.
FileResult ReadJournal(const std::string& outputFolder, std::vector<JournalRecord>& records);

}  // namespace tovrex
