#pragma once
// Names of picture files made from a pattern, as tovrex-cli copy --filename
// and the window's name presets ask: "%Y/%m/%Y%m%d-%H%M%S" puts the picture
// shot on 23 May 1997 at 14:07:41 into the subfolder 1997/05 as
// 19970523-140741; the extension is the program's.
//
//   %Y %y %m %d %H %M %S  the shot time: year (four and two digits), month,
//                         day, hour, minute, second, each two digits
//   %n                    the camera's picture number, three digits
//   %c                    the picture's cell, three digits
//   %t                    the seven characters of the copy time (75NE07K)
//   %%                    a "%"
//   /                     a subfolder of the output folder
//
// The names stay inside the output folder and are safe in every program the
// files may meet: no absolute path, no empty part, no part that begins with
// "." (hidden, or ".."), at most kMostPatternFolders subfolders, and besides
// the directives only letters, digits, blanks and - _ . , + = @ ( ) [ ] ~ !
// (no control characters, no \ : * ? " < > | # & ' ;, nothing outside ASCII).

#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace tovrex {

// The pattern that names pictures as the program always has: the copy time.
inline constexpr const char* kDefaultNamePattern = "%t";
// The window's presets besides it: "1997-05-23 14.07.41", and the same in a
// folder of the year and one of the month.
inline constexpr const char* kShotTimeNamePattern = "%Y-%m-%d %H.%M.%S";
inline constexpr const char* kShotFoldersNamePattern = "%Y/%m/%Y-%m-%d %H.%M.%S";
// Subfolder levels a pattern may make: as many as the look into the output
// folder for pictures already there goes down.
inline constexpr int kMostPatternFolders = 3;
// The longest pattern, and the longest part of a name it makes (a suffix
// and an extension still fit the system's 255 bytes).
inline constexpr std::size_t kLongestPattern = 200;
inline constexpr std::size_t kLongestNamePart = 200;

// What is wrong with `pattern`, in English, for the usage message; nothing
// when it can be used.
std::optional<std::string> NamePatternProblem(std::string_view pattern);

// Whether the pattern takes anything from the shot time.
bool UsesShotTime(std::string_view pattern);

// Where a picture goes below the output folder.
struct PictureName {
  std::string folder;  // "1997/05", "" for the output folder itself
  std::string base;    // the name without extension: "19970523-140741"
  // The path of the file with `extension` below the output folder.
  std::string RelativePath(const std::string& extension) const;
};

// What one picture is named by.
struct NameFacts {
  std::optional<LocalDateTime> shot;  // nothing: no valid shot time
  int pictureNumber = 0;
  int cell = 0;
  std::string copyTime;  // the seven characters of the copy time
};

// The name `pattern` gives the picture of `facts`. A pattern that is not
// usable (see NamePatternProblem), or that needs a shot time the picture
// lacks, gives the copy-time name in the output folder itself.
PictureName NamePicture(std::string_view pattern, const NameFacts& facts);

}  // namespace tovrex
