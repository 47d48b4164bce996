/*
 * Builds the page text purely from its arguments, without touching files. An entry joins the shot
 * data with two encoded links, while a new page wraps one finished line in a complete document.
 * Line breaks are left to the caller except in the new page.
 */
#include "photoindex/index_lines.h"

#include <cstdio>

#include "photoindex/picture_page.h"

namespace tovrex {
namespace {

// At least `width` digits with leading zeros (a value out of its range is
// written in full rather than cut).
std::string Digits(int value, int width) {
  // Room for the longest 32-bit int, "-2147483648" with its terminator; the widths asked for here
  // are 2 and 4.
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, value);
  return text;
}

}  // namespace

std::string ShotSummary(const std::optional<PictureRecord>& record) {
  if (!record) return " ";
  return StampText(record->shot) + " " + QualityText(record->quality) + "   " +
         ShutterText(record->shutter) + " " + FlashText(record->flash);
}

std::string LinkOf(std::string_view path) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string link;
  for (const char c : path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      link.push_back(c);
      continue;
    }
    // Where char is signed, a byte from 0x80 up would be negative and index before the table. As
    // unsigned, 0xE9 gives digits 14 and 9, hence "%E9".
    const auto byte = static_cast<unsigned char>(c);
    link.push_back('%');
    link.push_back(kDigits[byte >> 4]);
    link.push_back(kDigits[byte & 15]);
  }
  return link;
}

std::string IndexEntryLine(const std::string& outputFileName,
                           const std::optional<PictureRecord>& record) {
  // Both links are relative to the output folder, where the index page lies: "1997/05/a.jpg" is
  // shown as the picture and leads to "1997/05/a.htm".
  return "<P>" + ShotSummary(record) + " <A HREF=\"" + LinkOf(PageNameOf(outputFileName)) +
         "\"><IMG SRC=\"" + LinkOf(outputFileName) + "\" WIDTH =128 HEIGHT =96> " + outputFileName +
         "</A></P>";
}

std::string IndexSeparatorLine(const LocalDateTime& t) {
  return "<P ALIGN=\"CENTER\"><HR></P><!-- Copy Date=" + Digits(t.year, 4) + "-" +
         Digits(t.month, 2) + "-" + Digits(t.day, 2) + " " + Digits(t.hour, 2) + ":" +
         Digits(t.minute, 2) + ":" + Digits(t.second, 2) + "-->";
}

std::string NewIndexPage(const std::string& line) {
  const std::string crlf = "\r\n";
  // The body tag must stay at the start of its own line, since later updates look for it there and
  // insert below it, above `line`.
  return "<HTML>" + crlf + "<HEAD>" + crlf + "<TITLE>SONY DSC-F1 PHOTO-INDEX</TITLE>" + crlf +
         "</HEAD>" + crlf + kBodyTagLine + crlf + line + crlf + "</BODY>" + crlf + "</HTML>" + crlf;
}

}  // namespace tovrex
