#pragma once
// The lines the program writes into the index page DSCINDEX.htm.

#include <optional>
#include <string>
#include <string_view>

#include "camera/picture_record.h"
#include "platform/clock.h"

namespace tovrex {

inline constexpr const char* kIndexPageName = "DSCINDEX.htm";
// The previous page while the new one is being written.
inline constexpr const char* kIndexOldName = "DSCINDEX.old";
// The page being written; it becomes DSCINDEX.htm.
inline constexpr const char* kIndexNewName = "DSCINDEX.new";

// The body tag of the index page and of every picture page.
inline constexpr const char* kBodyTagLine =
    "<BODY TEXT=\"#000000\" LINK=\"#0000ff\" BGCOLOR=\"#ffffff\">";

// The shot data of a picture on its page and in its index entry: the shot
// stamp, the quality, the shutter speed and the flash
// ("97/05/23(14:07:41) STD    1/60   Flash-OFF"); a blank for a picture
// without a record.
std::string ShotSummary(const std::optional<PictureRecord>& record);

// The entry of a saved picture (no line break): its shot data and a small
// picture linked to its page. `outputFileName` is the picture's path below
// the output folder ("1997/05/19970523-140741.jpg"); the links carry it as
// LinkOf gives it, the text as it is.
std::string IndexEntryLine(const std::string& outputFileName,
                           const std::optional<PictureRecord>& record);

// A path below the output folder as a link in a page: every byte but
// letters, digits, "-", ".", "_", "~" and "/" as "%" and two hexadecimal
// digits ("%20" for a blank). A name of the copy time stays as it is.
std::string LinkOf(std::string_view path);

// The separator of a copy run (no line break), dated "YYYY-MM-DD hh:mm:ss".
std::string IndexSeparatorLine(const LocalDateTime& moment);

// A new page of eight lines (CR LF each) with `line` as its sixth.
std::string NewIndexPage(const std::string& line);

}  // namespace tovrex
