#pragma once
// The HTML page of one saved picture, next to the picture file.

#include <cstdint>
#include <optional>
#include <string>

#include "camera/picture_record.h"
#include "platform/file_safety.h"

namespace tovrex {

// Writes the page of the picture file `outputFileName` (its path below
// `outputFolder`: "75NE07K.jpg", or "1997/05/19970523-140741.jpg") beside the
// picture; `record` is the picture's record (nothing when it has none). The
// page shows the picture by its name and links back to the index page of
// `outputFolder` by a relative path. A failure ends the page without a
// message (the download goes on) and is returned for the caller's report.
//
// The page is written into a new file under a temporary name and then put
// under its own name: where the name is free, without ever replacing what
// may appear there meanwhile; where it holds an empty file (the claim the
// picture's download made for it), in place of that file. Any other file of
// that name is never replaced: the page is then not written
// (FailFileAlreadyOpen). A failure leaves no half-written page.
//
// With `time` (seconds since 1970 UTC) the page gets that time before it is
// put under its name; a failure to give it is no failure of the page: it is
// told in `dated` (when given), and the page keeps the time of its writing.
FileResult WritePicturePage(const std::string& outputFolder, const std::string& outputFileName,
                            const std::optional<PictureRecord>& record,
                            std::optional<std::int64_t> time = {}, FileResult* dated = nullptr);

// The page name of a picture file: the name without its last three characters,
// followed by "htm".
std::string PageNameOf(const std::string& outputFileName);

// The ten lines of the page of the picture `outputFileName` (its path below
// the output folder), each ending with CR LF.
std::string PicturePageText(const std::string& outputFileName,
                            const std::optional<PictureRecord>& record);

}  // namespace tovrex
