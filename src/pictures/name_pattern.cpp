/*
 * Checks a file name pattern and expands it into the folder and base name of one picture.
 * NamePatternProblem walks the pattern part by part and adds up the longest text each part can
 * become. NamePicture runs that check first, and its own loop relies on it: it reads the character
 * after a '%' without looking for the end of the pattern. The expanded path is cut at its last
 * '/', and RelativePath joins the two pieces again with an extension.
 */
#include "pictures/name_pattern.h"

#include <cstdio>
#include <filesystem>

namespace tovrex {
namespace {

// UsesShotTime looks only in this list, so a directive that reads the shot time belongs here and
// not in the next one. A new directive also needs its width in WidthOf and its case in
// NamePicture.
constexpr std::string_view kShotDirectives = "YymdHMS";
constexpr std::string_view kOtherDirectives = "nct%";
constexpr std::string_view kPunctuation = " -_.,+=@()[]~!";

bool IsAllowedLiteral(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         kPunctuation.find(c) != std::string_view::npos;
}

// How many characters a directive gives at the most.
std::size_t WidthOf(char directive) {
  switch (directive) {
    case 'Y':
      return 4;
    case 'n':
    case 'c':
      return 3;
    case 't':
      return 7;
    case '%':
      return 1;
    default:
      return 2;
  }
}

std::string CharacterName(char c) {
  const auto byte = static_cast<unsigned char>(c);
  char text[32];
  if (byte < 0x20 || byte >= 0x7F) {
    std::snprintf(text, sizeof text, "the byte 0x%02X", byte);
  } else {
    std::snprintf(text, sizeof text, "'%c'", c);
  }
  return text;
}

std::string Digits(int value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, value);
  return text;
}

}  // namespace

std::optional<std::string> NamePatternProblem(std::string_view pattern) {
  if (pattern.empty()) return "the name pattern is empty";
  if (pattern.size() > kLongestPattern) {
    return "the name pattern is longer than " + std::to_string(kLongestPattern) + " characters";
  }
  if (pattern.front() == '/') return "the name pattern makes an absolute path";
  int folders = 0;
  std::size_t part = 0;      // the longest the part being read can become
  std::size_t partFrom = 0;  // where it begins
  // Runs one step past the last character, so that the end of the pattern closes its last part
  // with the same checks a '/' does.
  for (std::size_t i = 0; i <= pattern.size(); ++i) {
    if (i == pattern.size() || pattern[i] == '/') {
      if (i == partFrom) {
        return i == pattern.size() ? "the name pattern ends in '/': the picture has no name"
                                   : "the name pattern has an empty folder ('//')";
      }
      if (pattern[partFrom] == '.') {
        return "a part of the name pattern begins with '.' (a hidden name, or '..')";
      }
      // Limits the expanded length, which can exceed that of the pattern: "%t" written 29 times is
      // 58 characters long but counts 29 * 7 = 203, more than the 200 allowed.
      if (part > kLongestNamePart) {
        return "a part of the name pattern makes names longer than " +
               std::to_string(kLongestNamePart) + " characters";
      }
      if (i < pattern.size() && ++folders > kMostPatternFolders) {
        return "the name pattern makes more than " + std::to_string(kMostPatternFolders) +
               " levels of folders";
      }
      part = 0;
      partFrom = i + 1;
      continue;
    }
    const char c = pattern[i];
    if (c == '%') {
      if (i + 1 == pattern.size()) return "the name pattern ends in a lone '%'";
      const char d = pattern[++i];
      if (kShotDirectives.find(d) == std::string_view::npos &&
          kOtherDirectives.find(d) == std::string_view::npos) {
        return "the name pattern has the unknown directive %" + std::string(1, d) +
               " (known: %Y %y %m %d %H %M %S %n %c %t %%)";
      }
      part += WidthOf(d);
      continue;
    }
    if (!IsAllowedLiteral(c)) {
      return "the name pattern holds " + CharacterName(c) +
             ", which is not safe in file names (use letters, digits, blanks and - _ . , + = @ "
             "( ) [ ] ~ !)";
    }
    ++part;
  }
  return std::nullopt;
}

bool UsesShotTime(std::string_view pattern) {
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    if (kShotDirectives.find(pattern[i + 1]) != std::string_view::npos) return true;
    // Skips the character after the '%', so "%%Y" is read as a percent sign and a plain Y, not as
    // the year.
    ++i;
  }
  return false;
}

PictureName NamePicture(std::string_view pattern, const NameFacts& facts) {
  PictureName fallback{"", facts.copyTime};
  if (NamePatternProblem(pattern) || (UsesShotTime(pattern) && !facts.shot)) return fallback;
  // The empty time stands in only when no directive reads it, since a pattern that needs a missing
  // shot time has returned above.
  const LocalDateTime t = facts.shot.value_or(LocalDateTime{});
  std::string path;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      path.push_back(pattern[i]);
      continue;
    }
    switch (pattern[++i]) {
      case 'Y':
        path += Digits(t.year, 4);
        break;
      case 'y':
        path += Digits(t.year % 100, 2);
        break;
      case 'm':
        path += Digits(t.month, 2);
        break;
      case 'd':
        path += Digits(t.day, 2);
        break;
      case 'H':
        path += Digits(t.hour, 2);
        break;
      case 'M':
        path += Digits(t.minute, 2);
        break;
      case 'S':
        path += Digits(t.second, 2);
        break;
      case 'n':
        // Keeps the three digits WidthOf counts on, as Digits pads but does not cut: 7 gives 007
        // and 1234 gives 234.
        path += Digits(facts.pictureNumber % 1000, 3);
        break;
      case 'c':
        path += Digits(facts.cell % 1000, 3);
        break;
      case 't':
        path += facts.copyTime;
        break;
      default:
        path.push_back('%');
        break;
    }
  }
  PictureName name;
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos) {
    name.folder = path.substr(0, slash);
    name.base = path.substr(slash + 1);
  } else {
    name.base = path;
  }
  return name;
}

// With an empty folder the join adds no separator, so the result is the bare file name and not an
// absolute path.
std::string PictureName::RelativePath(const std::string& extension) const {
  return (std::filesystem::path(folder) / (base + extension)).string();
}

}  // namespace tovrex
