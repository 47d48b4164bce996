#pragma once
// The folder's index page DSCINDEX.htm: entries of saved pictures and dated
// separators of copy runs, newest first, inserted below the page's body tag.
// Every other byte of an existing page is kept as it is. An update is safe
// against a crash at any moment (see index_update.h): the previous page is
// never lost, and what an interrupted update leaves does not stop the next.
//
// Failures are shown in a box with a stop icon, an OK button and the title
// "TOVREX"; the caller learns the outcome as well, for a report of its own.

#include <optional>
#include <string>

#include "camera/picture_record.h"
#include "common/message_box.h"
#include "platform/clock.h"

namespace tovrex {

// How often AddIndexEntry tries a failing step of its update: the message is
// shown after every failed attempt, and after the third the entry is given
// up, the previous page staying as it was. Putting the previous page back is
// such a step too, so a folder that stays full or write-protected costs at
// most a handful of messages per picture (three, or six when the page must
// also be put back), never a loop.
inline constexpr int kIndexEntryAttempts = 3;

enum class IndexOutcome {
  Added,       // the new lines are on the page
  NoBodyLine,  // no line of the page begins with the body tag: the page is
               // left as it was, nothing added, and nothing shown
  Failed,      // a file operation failed: its message was shown, the page is
               // the previous one
  Refused,     // the page is a link out of the folder or to a file of another
               // user: nothing of it was read, nothing added; nothing shown
};

// Adds the entry of a saved picture. On a file failure shows "S-HTML ERR (n)"
// and tries the failed step again, at most kIndexEntryAttempts times in all.
IndexOutcome AddIndexEntry(const std::string& outputFolder, const std::string& outputFileName,
                           const std::optional<PictureRecord>& record, MessageSink& messages);

// Adds the separator of a copy run with the current date and time. On a file
// failure shows "Separate ERR (n)" and goes on with the next step that cannot
// lose the page: a new page that could not be completed is dropped and the
// previous page put back.
IndexOutcome AddIndexSeparator(const std::string& outputFolder, Clock& clock,
                               MessageSink& messages);

}  // namespace tovrex
