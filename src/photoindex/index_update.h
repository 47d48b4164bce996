#pragma once
// One update of a folder's index page, safe against a crash at any moment.
//
// The page keeps its names: DSCINDEX.htm is renamed to DSCINDEX.old, the new
// page is copied from it into DSCINDEX.new, which is flushed to the disk and
// renamed to DSCINDEX.htm; the folder is flushed and DSCINDEX.old removed.
// So at every moment DSCINDEX.htm or DSCINDEX.old holds the whole previous
// page, and DSCINDEX.htm is only ever replaced by a complete page.
//
// What an interrupted update leaves behind never makes the next one fail:
//  - DSCINDEX.old without DSCINDEX.htm (stopped while the new page was being
//    written) is renamed back to DSCINDEX.htm first;
//  - DSCINDEX.old next to DSCINDEX.htm (stopped after the new page was in
//    place) is replaced when the page is renamed aside;
//  - a DSCINDEX.new of any content is replaced.
//
// A failed step is reported and tried again up to a bound. A step that is
// given up never replaces the page: a new page that is not complete is
// dropped and the previous page is put back under its name.

#include <functional>
#include <string>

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
  Done,     // DSCINDEX.htm is the new page
  GivenUp,  // DSCINDEX.htm (or, if it could not be put back, DSCINDEX.old) is the previous page
};

IndexUpdateOutcome UpdateIndexPage(const std::string& outputFolder, const IndexChange& change,
                                   const IndexUpdatePolicy& policy);

}  // namespace tovrex
