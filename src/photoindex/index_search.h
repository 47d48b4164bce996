#pragma once
// Looking for a line on a folder's index page without changing it, so that
// work an interrupted run left can be finished without adding it twice.

#include <string>

#include "platform/file_safety.h"

namespace tovrex {

// Whether DSCINDEX.htm in `outputFolder` holds `line` (without line break) as
// one whole line; lines end with CR LF, LF or CR. A folder without an index
// page lists nothing; a page that cannot be read is the read's failure.
FileResult IndexListsLine(const std::string& outputFolder, const std::string& line, bool& listed);

}  // namespace tovrex
