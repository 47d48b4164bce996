/*
 * Sorts the gallery's entries and turns them into the HTML of one page, working only on its
 * arguments and keeping nothing between calls. GalleryPage walks the entries once and opens a new
 * section when the day differs from that of the last heading, so SortGalleryEntries has to run
 * first or one day may get several headings. Figure makes the list item of an entry, with
 * GalleryAltText for the words of its link and Caption for the lines below. Wording is looked up
 * by language, and paths and record texts pass through HtmlText or UrlPath on their way into the
 * markup.
 */
#include "gallery/gallery_page.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "gallery/html_text.h"

namespace tovrex {
namespace {

// Kept small: the page carries it, so it needs no file beside it.
constexpr const char* kStyle =
    ":root{color-scheme:light dark;--bg:#f3f1ec;--card:#fff;--ink:#222;--dim:#6b6760;"
    "--frame:#e4e1da;--line:#d8d4cc}"
    "@media(prefers-color-scheme:dark){:root{--bg:#1c1b19;--card:#2a2926;--ink:#eee;"
    "--dim:#a29d94;--frame:#34322e;--line:#3e3b36}}"
    "*{box-sizing:border-box}"
    "body{margin:0;background:var(--bg);color:var(--ink);"
    "font:15px/1.45 system-ui,-apple-system,\"Segoe UI\",\"Noto Sans CJK JP\",sans-serif}"
    "header{padding:18px 16px 4px;max-width:1400px;margin:0 auto}"
    "h1{font-size:1.45em;margin:0}"
    "header p{margin:2px 0 0;color:var(--dim)}"
    "main{max-width:1400px;margin:0 auto;padding:0 10px 24px}"
    "h2{font-size:1em;font-weight:600;margin:22px 6px 10px;padding-bottom:5px;"
    "border-bottom:1px solid var(--line)}"
    "ul{list-style:none;margin:0;padding:0;display:grid;gap:10px;"
    "grid-template-columns:repeat(auto-fill,minmax(150px,1fr))}"
    // Wide screens put the days side by side, each as wide as its pictures.
    "@media(min-width:640px){main{display:flex;flex-wrap:wrap;align-items:flex-start;"
    "column-gap:28px;padding:0 16px 32px}section{flex:0 1 auto;max-width:100%}"
    "ul{display:flex;flex-wrap:wrap;gap:16px}li{width:220px}header{padding:24px 22px 4px}}"
    "figure{margin:0;height:100%;background:var(--card);border-radius:10px;overflow:hidden;"
    "box-shadow:0 1px 3px rgba(0,0,0,.14)}"
    "figure>a{display:flex;align-items:center;justify-content:center;aspect-ratio:1;"
    "background:var(--frame);color:var(--dim);text-decoration:none}"
    "figure>a:focus-visible{outline:3px solid #2f6fde;outline-offset:-3px}"
    "img{display:block;width:100%;height:100%;object-fit:contain}"
    "figcaption{padding:8px 10px 10px;font-size:.84em;overflow-wrap:anywhere}"
    "figcaption p{margin:0}figcaption span{white-space:nowrap}"
    ".when{font-weight:600}"
    ".text{font-family:ui-monospace,\"DejaVu Sans Mono\",monospace}"
    ".name{color:var(--dim)}";

// The last piece has no comma after it: the count is then npos - start, which substr cuts to what
// is left. Empty pieces are kept, so "a,,b" gives three parts and an empty list gives one empty
// part, and positions in the list stay meaningful.
std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    parts.push_back(list.substr(start, comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// 0 Sunday to 6 Saturday.
int Weekday(int year, int month, int day) {
  // One offset per month, January first; the month must be 1 to 12, as the index is not checked.
  static constexpr int kOffset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count with the year before, so that a leap day comes at the end of the
  // counted year. For 23 May 1997 the sum is 1997 + 499 - 19 + 4 + 0 + 23 = 2504, and 2504 % 7 =
  // 5, a Friday.
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + kOffset[month - 1] + day) % 7;
}

// Two is the least width, not the most: 5 gives "05".
std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

std::string IsoDate(const LocalDateTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
  return text;
}

std::string IsoTime(const LocalDateTime& t) {
  return TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

bool SameDay(const LocalDateTime& a, const LocalDateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

// Ordered from year down to second, so comparing two keys compares the times. The tuple holds
// copies and does not depend on `t` afterwards.
auto TimeKey(const LocalDateTime& t) {
  return std::tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// Nothing for an unknown quality, which lets the alt text drop that piece altogether; the caption
// uses QualityText instead.
std::optional<TextId> QualityWord(Quality quality) {
  switch (quality) {
    case Quality::Fine:
      return TextId::GalleryQualityFine;
    case Quality::Standard:
      return TextId::GalleryQualityStandard;
    case Quality::Economy:
      return TextId::GalleryQualityEconomy;
    case Quality::Unknown:
      break;
  }
  return std::nullopt;
}

// A text without the blanks that pad it.
std::string Trimmed(std::string text) {
  // Only spaces at the end are cut; leading ones stay. A text of nothing but spaces finds no last
  // character and becomes empty, which callers use to leave the text out.
  const std::size_t end = text.find_last_not_of(' ');
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

// Nothing both without a record and when ShotTime finds no time in it. Sorting and grouping both
// ask here, so they agree on which entries are untimed.
std::optional<LocalDateTime> ShotOf(const GalleryEntry& entry) {
  return entry.record ? ShotTime(*entry.record) : std::nullopt;
}

// A record alone is not enough: the number a camera file's record got in decoding must not be
// shown as the picture's.
std::optional<int> NumberOf(const GalleryEntry& entry) {
  if (!entry.record || !entry.numberKnown) return std::nullopt;
  return entry.record->number;
}

// Without a record only the name line is written. Texts are escaped after FillText has put the
// values in, so the values are escaped with them.
std::string Caption(const GalleryEntry& entry, Language language) {
  const auto text = [language](TextId id) { return Text(id, language); };
  std::string html = "<figcaption>";
  if (const std::optional<PictureRecord>& r = entry.record) {
    if (const std::optional<LocalDateTime> shot = ShotTime(*r)) {
      html += "<p class=\"when\"><time datetime=\"" + IsoDate(*shot) + "T" + IsoTime(*shot) +
              "\">" + IsoDate(*shot) + " " + IsoTime(*shot) + "</time></p>";
    } else {
      html += "<p class=\"when\">" + HtmlText(text(TextId::GalleryNoShotTime)) + "</p>";
    }
    // Auto has a wording of its own with no value to fill in; the other speeds are trimmed so that
    // padding does not end up inside the sentence.
    const std::string shutter =
        r->shutter == ShutterSpeed::Auto
            ? text(TextId::GalleryCaptionShutterAuto)
            : FillText(text(TextId::GalleryCaptionShutter), {Trimmed(ShutterText(r->shutter))});
    // Each piece whole on its line: a narrow caption breaks between them.
    html +=
        "<p><span>" +
        HtmlText(FillText(text(TextId::GalleryCaptionQuality), {QualityText(r->quality)})) +
        "</span> · <span>" + HtmlText(shutter) + "</span> · <span>" +
        HtmlText(text(r->flash ? TextId::GalleryCaptionFlashOn : TextId::GalleryCaptionFlashOff)) +
        "</span></p>";
    const std::string recordText = Trimmed(r->text);
    if (!recordText.empty()) html += "<p class=\"text\">" + HtmlText(recordText) + "</p>";
  }
  html += "<p class=\"name\">";
  if (const std::optional<int> number = NumberOf(entry)) {
    html +=
        HtmlText(FillText(text(TextId::GalleryCaptionNumber), {std::to_string(*number)})) + " · ";
  }
  html += HtmlText(entry.path) + "</p></figcaption>";
  return html;
}

std::string Figure(const GalleryEntry& entry, Language language) {
  const std::string alt = HtmlText(GalleryAltText(entry, language));
  // The page lies in gallery/, one level below the pictures, hence "../": "2024/a b.jpg" is linked
  // as "../2024/a%20b.jpg". The tag is left open here because the branch without a thumbnail still
  // adds an attribute to it.
  std::string html = "<li><figure><a href=\"../" + UrlPath(entry.path) + "\"";
  if (!entry.thumbnail.empty()) {
    // This path is relative to the page itself, so it has no "../". Lazy loading spares the
    // browser from fetching every thumbnail of a long page at once.
    html += "><img src=\"thumbs/" + UrlPath(entry.thumbnail) + "\" width=\"" +
            std::to_string(entry.thumbnailWidth) + "\" height=\"" +
            std::to_string(entry.thumbnailHeight) + "\" alt=\"" + alt + "\" loading=\"lazy\">";
  } else {
    // No picture to show: the link itself says which picture it leads to.
    html += " aria-label=\"" + alt + "\">" + HtmlText(Text(TextId::GalleryNoPreview, language));
  }
  html += "</a>" + Caption(entry, language) + "</figure></li>\n";
  return html;
}

}  // namespace

void SortGalleryEntries(std::vector<GalleryEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const GalleryEntry& a, const GalleryEntry& b) {
                     const std::optional<LocalDateTime> aShot = ShotOf(a);
                     const std::optional<LocalDateTime> bShot = ShotOf(b);
                     // When just one of the two has a time, that one goes first.
                     if (aShot.has_value() != bShot.has_value()) return aShot.has_value();
                     // Both have a time or neither does at this point, so testing `aShot` covers
                     // `bShot` too.
                     if (aShot && TimeKey(*aShot) != TimeKey(*bShot)) {
                       return TimeKey(*aShot) < TimeKey(*bShot);
                     }
                     // Paths compare byte by byte: "10.jpg" comes before "9.jpg".
                     return a.path < b.path;
                   });
}

std::string GalleryDayText(const LocalDateTime& shot, Language language) {
  // The translated lists have to run from Sunday and from January, since they are indexed by
  // Weekday and by month - 1; `at` throws if a list is too short. 23 May 1997 takes weekday 5 and
  // month 4.
  const std::vector<std::string> weekdays = Split(Text(TextId::GalleryWeekdays, language));
  const std::vector<std::string> months = Split(Text(TextId::GalleryMonths, language));
  const int weekday = Weekday(shot.year, shot.month, shot.day);
  return FillText(Text(TextId::GalleryDay, language),
                  {weekdays.at(static_cast<std::size_t>(weekday)), std::to_string(shot.day),
                   months.at(static_cast<std::size_t>(shot.month - 1)), std::to_string(shot.year)});
}

// The result is plain text, not HTML; Figure escapes it before using it as an attribute.
std::string GalleryAltText(const GalleryEntry& entry, Language language) {
  const auto text = [language](TextId id) { return Text(id, language); };
  std::vector<std::string> parts;
  parts.push_back(FillText(text(TextId::GalleryAltPicture), {entry.path}));
  if (const std::optional<PictureRecord>& r = entry.record) {
    if (const std::optional<LocalDateTime> shot = ShotTime(*r)) {
      const std::string time =
          FillText(text(TextId::GalleryAltTime),
                   {TwoDigits(shot->hour), TwoDigits(shot->minute), TwoDigits(shot->second)});
      parts.push_back(
          FillText(text(TextId::GalleryAltTaken), {GalleryDayText(*shot, language), time}));
    } else {
      parts.push_back(text(TextId::GalleryAltNoTime));
    }
    if (const auto quality = QualityWord(r->quality)) {
      parts.push_back(FillText(text(TextId::GalleryAltQuality), {text(*quality)}));
    }
    parts.push_back(
        r->shutter == ShutterSpeed::Auto
            ? text(TextId::GalleryAltShutterAuto)
            : FillText(text(TextId::GalleryAltShutter), {Trimmed(ShutterText(r->shutter))}));
    parts.push_back(text(r->flash ? TextId::GalleryFlashOn : TextId::GalleryFlashOff));
    const std::string recordText = Trimmed(r->text);
    if (!recordText.empty()) parts.push_back(FillText(text(TextId::GalleryAltText), {recordText}));
    if (const std::optional<int> number = NumberOf(entry)) {
      parts.push_back(FillText(text(TextId::GalleryAltNumber), {std::to_string(*number)}));
    }
  }
  // Joining at the end keeps separators strictly between pieces, whichever were left out: three
  // pieces get two separators and one closing text.
  std::string alt;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) alt += text(TextId::GalleryAltSeparator);
    alt += parts[i];
  }
  return alt + text(TextId::GalleryAltEnd);
}

std::string GalleryPage(const std::vector<GalleryEntry>& entries, const std::string& folderName,
                        Language language) {
  const auto text = [language](TextId id) { return Text(id, language); };
  const std::string title = text(TextId::GalleryTitle);
  const std::string count =
      entries.size() == 1 ? text(TextId::GalleryCountOne)
                          : FillText(text(TextId::GalleryCount), {std::to_string(entries.size())});
  std::string html;
  // An estimate that saves regrowing the string, not a limit: 20 entries reserve 19024 bytes.
  html.reserve(1024 + entries.size() * 900);
  html += "<!DOCTYPE html>\n<html lang=\"";
  html += language == Language::Japanese ? "ja" : "en";
  html +=
      "\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" +
      HtmlText(folderName.empty() ? title : title + " — " + folderName) + "</title>\n<style>" +
      kStyle + "</style>\n</head>\n<body>\n<header><h1>" + HtmlText(title) + "</h1><p>" +
      (folderName.empty() ? "" : HtmlText(folderName) + " · ") + HtmlText(count) +
      "</p></header>\n<main>\n";

  // `open` tells whether a section still needs its closing tags, `day` is the day of the latest
  // heading, and `untimedStarted` keeps the heading for untimed pictures from being repeated.
  bool open = false;
  std::optional<LocalDateTime> day;
  bool untimedStarted = false;
  for (const GalleryEntry& entry : entries) {
    const std::optional<LocalDateTime> shot = ShotOf(entry);
    const bool timed = shot.has_value();
    std::optional<std::string> heading;
    // Only a change of day starts a section: shots at 10:00 and 18:00 on 23 May share one, and the
    // next on 24 May opens another.
    if (timed && (!day || !SameDay(*day, *shot))) {
      day = shot;
      heading = "<h2><time datetime=\"" + IsoDate(*day) + "\">" +
                HtmlText(GalleryDayText(*day, language)) + "</time></h2>";
    } else if (!timed && !untimedStarted) {
      untimedStarted = true;
      heading = "<h2>" + HtmlText(text(TextId::GalleryNoTimeHeading)) + "</h2>";
    }
    if (heading) {
      // The section before is closed first, so sections never nest; the first heading has none to
      // close.
      if (open) html += "</ul>\n</section>\n";
      html += "<section>\n" + *heading + "\n<ul>\n";
      open = true;
    }
    html += Figure(entry, language);
  }
  // Closes the last section; with no entries none was opened and `main` stays empty.
  if (open) html += "</ul>\n</section>\n";
  html += "</main>\n</body>\n</html>\n";
  return html;
}

}  // namespace tovrex
