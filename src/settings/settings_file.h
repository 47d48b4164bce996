#pragma once
// The text of TOVREX.INI: seven lines ended by CR LF, in this order: port
// number, speed index, language, HTML option, JPEG output, output folder, and
// the window's left and top edge in twips.
//
// A number is written as a sign position (blank or "-"), its shortest decimal
// form and one blank; the second number of line 7 starts in the next print
// zone of 14 characters. When read, an item ends at a line end or a comma, a
// number also at a blank, and blanks in front of an item are skipped.

#include <optional>
#include <string>
#include <string_view>

#include "common/settings.h"

namespace tovrex {

// " 1 ", "-3 ", " 6675 ", " .5 ".
std::string FormatSettingsNumber(float value);

// The whole file text for `settings`.
std::string FormatSettingsFile(const Settings& settings);

// The settings held by `text`, or nothing when an item cannot be read: too
// few items, an empty item, text where a number belongs, or a number too
// large for its type. Values are not checked against their ranges.
std::optional<Settings> ParseSettingsFile(std::string_view text);

}  // namespace tovrex
