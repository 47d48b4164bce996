#pragma once
// One update of a folder's index page, safe against a crash at any moment.
//
// The page keeps its names: DSCINDEX.htm is renamed to DSCINDEX.old, the new
// page is copied from it into DSCINDEX.new, which is flushed to the disk and
// renamed to DSCINDEX.htm; the folder is flushed and DSCINDEX.old removed.
// So at every moment DSCINDEX.htm or DSCINDEX.old holds the whole previous
// page, and DSCINDEX.htm is only ever replaced by a complete page.
//
// Nothing found under the three names is ever written through. DSCINDEX.new
// is a new file made under a random temporary name and renamed to
// DSCINDEX.new before it is written, so a link planted under that name is
// replaced, not followed. DSCINDEX.htm and DSCINDEX.old are only renamed and
// read; a link there is read as the page it leads to only when that file is
// inside the output folder and belongs to the user running the copy (the new
// page is readable by whoever may read the folder): any other link refuses
// the update without a byte being read. Anything but a regular file (a FIFO,
// a folder, a device) fails the step as "bad file mode" without being opened.
//
// What an interrupted update leaves behind never makes the next one fail:
//  - DSCINDEX.old without DSCINDEX.htm (stopped while the new page was being
//    written) is renamed back to DSCINDEX.htm first;
//  - DSCINDEX.old next to DSCINDEX.htm (stopped after the new page was in
//    place) is replaced when the page is renamed aside;
//  - a DSCINDEX.new of any content is replaced.
//
// A page without a body line keeps every byte: the copy, which would be the
// same, is dropped and the page put back as it was.
//
// A failed step is reported and tried again up to a bound. A step that is
// given up never replaces the page: a new page that is not complete is
// dropped and the previous page is put back under its name.

#include <functional>
#include <string>

#include "platform/file_safety.h"

namespace tovrex {

struct IndexChange {
  std::string below;    // whole lines (CR LF each) added below the body tag of a page
  std::string newPage;  // the whole page written when the folder has none
};

struct IndexUpdatePolicy {
  int attemptsPerStep = 1;  // 1: a failed step is not tried again
  // Called with the failure number of every failed attempt, before the next.
  std::function<void(int failureNumber)> reportFailure;
};

enum class IndexUpdateOutcome {
  Done,        // DSCINDEX.htm is the new page
  NoBodyLine,  // the page has no line beginning with the body tag: it is as it was
  GivenUp,     // DSCINDEX.htm (or, if it could not be put back, DSCINDEX.old) is the previous page
  Refused,     // the page is a link out of the folder or to a file of another user: it is not
               // read, nothing is added, and it is left as it was
};

IndexUpdateOutcome UpdateIndexPage(const std::string& outputFolder, const IndexChange& change,
                                   const IndexUpdatePolicy& policy);

// What an update stopped by a kill left, put right without an update: the
// page back under its name when only DSCINDEX.old holds it.
FileResult RestoreInterruptedIndex(const std::string& outputFolder);

// Removes what an update stopped by a kill left beside a complete page: a
// DSCINDEX.new (never a folder) and its temporary files, and DSCINDEX.old
// when DSCINDEX.htm is there. Returns how many names were removed.
int RemoveIndexLeftovers(const std::string& outputFolder);

}  // namespace tovrex
