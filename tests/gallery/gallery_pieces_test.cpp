// The gallery's pieces without files: what an information text says, how
// bytes go into the page, the order and the words of the page.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <set>

#include "gallery/gallery_page.h"
#include "gallery/html_text.h"
#include "gallery/picture_source.h"
#include "gallery/test_jpeg.h"
#include "gallery/test_pictures.h"
#include "gallery/thumbnail.h"

namespace tovrex {
namespace {

using testing::RecordFields;

// ---- The facts of an information text ---------------------------------------

struct FactsCase {
  // gtest makes each case's test name from this, so it must be unique within the suite and hold
  // only ASCII letters, digits and underscores.
  const char* name;
  RecordFields fields;
  // True wraps the record in a program JPEG with picture number 7; false puts it in a camera file,
  // which has no number to report.
  bool withNumber;
  // Empty when the stamp names no real moment, such as month 0 or 30 February; the test then
  // checks only that ShotTime gives nothing.
  std::optional<LocalDateTime> shot;
  const char* quality;
  // Written without padding, since the test trims the trailing spaces of ShutterText before it
  // compares.
  const char* shutter;
  bool flash;
  PictureRotation rotation;
  // Empty means that numberKnown must be false; whatever the record's own number field then holds
  // is not looked at.
  std::optional<int> number;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of FactsCase.
// A failing case then prints its name instead of a dump of the struct's bytes.
void PrintTo(const FactsCase& c, std::ostream* os) { *os << c.name; }

class ShotFactsOfText : public ::testing::TestWithParam<FactsCase> {};

std::string Trimmed(std::string text) {
  // For an empty or all-blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so the
  // whole text is erased. For "1/60  " the last other character is at 3 and the erase starts at 4.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The record the gallery finds in a file: a program JPEG's comment (whose
// number is the picture's), or a camera file's record.
TEST_P(ShotFactsOfText, GivesEveryField) {
  const FactsCase& c = GetParam();
  // The same fields go into either container, so one set of expectations checks both ways of
  // finding a record.
  const Bytes file = c.withNumber ? testing::ProgramJpeg(c.fields, testing::MakeJpeg(16, 16), 7)
                                  : testing::CameraFile(c.fields, testing::MakeJpeg(16, 16));
  // The callback that would read more of the file returns no bytes, so the record has to be found
  // in the bytes handed over here.
  const PictureSource source =
      IdentifySource(file, [](std::int64_t, std::size_t) { return Bytes{}; });
  // Must be an ASSERT, because the next line dereferences the optional.
  ASSERT_TRUE(source.record);
  const PictureRecord& r = *source.record;
  EXPECT_EQ(source.numberKnown, c.withNumber);
  const std::optional<LocalDateTime> shot = ShotTime(r);
  EXPECT_EQ(shot.has_value(), c.shot.has_value());
  // A difference in presence was already reported by the line above; this guard keeps the field
  // checks from dereferencing an empty optional.
  if (c.shot && shot) {
    EXPECT_EQ(shot->year, c.shot->year);
    EXPECT_EQ(shot->month, c.shot->month);
    EXPECT_EQ(shot->day, c.shot->day);
    EXPECT_EQ(shot->hour, c.shot->hour);
    EXPECT_EQ(shot->minute, c.shot->minute);
    EXPECT_EQ(shot->second, c.shot->second);
  }
  EXPECT_EQ(QualityText(r.quality), c.quality);
  EXPECT_EQ(Trimmed(ShutterText(r.shutter)), c.shutter);
  // The flash byte is no plain truth value: the cases expect 1 to mean on, but 2, as in
  // "unknown_rotation", to mean off.
  EXPECT_EQ(r.flash, c.flash);
  // TurnOf also takes values that are no known turn: rotation byte 4 has to come out as None, the
  // same as 0.
  EXPECT_EQ(TurnOf(r.rotation), c.rotation);
  // The number counts only together with numberKnown, so it is turned into an empty optional when
  // the flag is false, to match the case's field.
  EXPECT_EQ(source.numberKnown ? std::optional<int>(r.number) : std::nullopt, c.number);
  // No case sets the text, so this is the default of RecordFields with its padding trimmed.
  EXPECT_EQ(Trimmed(r.text), "SONY DSC-F1 No.001");
}

// The stamp's bytes are year in two digits, month, day, hour, minute and second, so the default is
// 23 May 1997, 14:07:41. Fields without a parameter keep their RecordFields defaults.
RecordFields With(std::uint8_t quality, std::uint8_t rotation, std::uint8_t shutter,
                  std::uint8_t flash, std::array<std::uint8_t, 6> shot = {97, 5, 23, 14, 7, 41}) {
  RecordFields f;
  f.quality = quality;
  f.rotation = rotation;
  f.shutter = shutter;
  f.flash = flash;
  f.shot = shot;
  return f;
}

// Each case changes a few raw bytes and lists the meaning of all of them. In "standard_left_flash"
// the quality byte 0x17 reads as STD, rotation 1 as a left turn, shutter 0x23 as 1/7.5 and flash 1
// as on. A quality byte without a meaning, 0x09, gives "---" and does not cost the record its
// other fields. The same holds for a bad stamp: the last three cases lose only the shot time.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShotFactsOfText,
    ::testing::Values(FactsCase{"fine_normal", With(0x33, 0, 0x4F, 0), true,
                                LocalDateTime{1997, 5, 23, 14, 7, 41}, "FIN", "1/60", false,
                                PictureRotation::None, 7},
                      FactsCase{"standard_left_flash", With(0x17, 1, 0x23, 1), true,
                                LocalDateTime{1997, 5, 23, 14, 7, 41}, "STD", "1/7.5", true,
                                PictureRotation::Left90, 7},
                      FactsCase{"economy_upside_down", With(0x08, 2, 0xE5, 0), true,
                                LocalDateTime{1997, 5, 23, 14, 7, 41}, "ECN", "1/1000", false,
                                PictureRotation::UpsideDown, 7},
                      FactsCase{"right_turn_auto_shutter", With(0x09, 3, 0x00, 0), true,
                                LocalDateTime{1997, 5, 23, 14, 7, 41}, "---", "-AUTO-", false,
                                PictureRotation::Right90, 7},
                      FactsCase{"unknown_rotation", With(0x33, 4, 0x4F, 2), true,
                                LocalDateTime{1997, 5, 23, 14, 7, 41}, "FIN", "1/60", false,
                                PictureRotation::None, 7},
                      // A camera file's record carries no number: the decoder's is not shown.
                      FactsCase{"camera_file_without_number", With(0x33, 0, 0x4F, 0), false,
                                LocalDateTime{1997, 5, 23, 14, 7, 41}, "FIN", "1/60", false,
                                PictureRotation::None, std::nullopt},
                      FactsCase{"month_zero", With(0x33, 0, 0x4F, 0, {97, 0, 23, 14, 7, 41}), true,
                                std::nullopt, "FIN", "1/60", false, PictureRotation::None, 7},
                      FactsCase{"thirtieth_of_february",
                                With(0x33, 0, 0x4F, 0, {0, 2, 30, 0, 0, 0}), true, std::nullopt,
                                "FIN", "1/60", false, PictureRotation::None, 7},
                      FactsCase{"hour_24", With(0x33, 0, 0x4F, 0, {1, 1, 1, 24, 0, 0}), true,
                                std::nullopt, "FIN", "1/60", false, PictureRotation::None, 7}),
    [](const auto& info) { return std::string(info.param.name); });

// An information text is 94 bytes long; the empty text and the lengths just below and just above
// must be refused, not padded or cut.
TEST(ShotFacts, ATextOfAnotherLengthHasNone) {
  EXPECT_FALSE(ParseInfoText(""));
  EXPECT_FALSE(ParseInfoText(std::string(93, ' ')));
  EXPECT_FALSE(ParseInfoText(std::string(95, ' ')));
}

// ---- What a file is -----------------------------------------------------------

TEST(PictureSource, ToldByTheFirstBytes) {
  const Bytes jpeg = testing::MakeJpeg(32, 24);
  // A reader that finds nothing more, so every answer in this test comes from the bytes passed in.
  const auto none = [](std::int64_t, std::size_t) { return Bytes{}; };
  RecordFields f;

  const PictureSource camera = IdentifySource(testing::CameraFile(f, jpeg), none);
  EXPECT_EQ(camera.kind, SourceKind::CameraFile);
  // The embedded JPEG starts right behind the 124 bytes of the camera file's header.
  EXPECT_EQ(camera.jpegAt, 124);
  EXPECT_FALSE(camera.numberKnown);
  ASSERT_TRUE(camera.record);
  EXPECT_EQ(InfoText(*camera.record).substr(0, 18), "97/05/23(14:07:41)");

  // The program's JPEG must be recognised with and without an Exif segment, which moves its
  // comment further back.
  for (const bool exif : {false, true}) {
    const PictureSource program = IdentifySource(testing::ProgramJpeg(f, jpeg, 9, exif), none);
    EXPECT_EQ(program.kind, SourceKind::ProgramJpeg) << exif;
    EXPECT_EQ(program.jpegAt, 0);
    EXPECT_TRUE(program.numberKnown);
    ASSERT_TRUE(program.record);
    EXPECT_EQ(InfoText(*program.record), testing::InfoTextOf(f, 9));
  }
  EXPECT_EQ(IdentifySource(jpeg, none).kind, SourceKind::OtherJpeg);
  EXPECT_EQ(IdentifySource(Bytes{'h', 'e', 'l', 'l', 'o'}, none).kind, SourceKind::NotAPicture);
  EXPECT_EQ(IdentifySource({}, none).kind, SourceKind::NotAPicture);
  // A JFIF header like the program's whose comment is not the program's.
  Bytes other = testing::ProgramJpeg(f, jpeg, 9);
  // After a bare JFIF header of 2 + 18 bytes and the comment's marker and length of 4, offset 24
  // is the first byte of the comment's content. The information text itself starts at 29.
  other[24] = 'X';
  EXPECT_EQ(IdentifySource(other, none).kind, SourceKind::OtherJpeg);
  // The program's header around a text it never writes: a program JPEG
  // without a record, shown with its name only.
  Bytes blank = testing::ProgramJpeg(f, jpeg, 9);
  // Only the 94 text bytes are blanked. The comment's bytes 24 to 28 stay, and by them the file is
  // still known as the program's although no record can be parsed.
  std::fill(blank.begin() + 29, blank.begin() + 29 + 94, ' ');
  const PictureSource unread = IdentifySource(blank, none);
  EXPECT_EQ(unread.kind, SourceKind::ProgramJpeg);
  EXPECT_FALSE(unread.record);
}

TEST(PictureSource, ACommentPushedPastTheHeadIsReadWhereItIs) {
  RecordFields f;
  Bytes file = testing::ProgramJpeg(f, testing::MakeJpeg(16, 16), 3, true);
  // The head ends before the comment, so neither the kind nor the record can be told from it
  // alone.
  const Bytes head(file.begin(), file.begin() + 130);  // the Exif segment is longer
  // Stands in for reading the file: the offset counts from the start of the file, not from the end
  // of the head.
  const PictureSource source = IdentifySource(head, [&](std::int64_t offset, std::size_t n) {
    return Bytes(file.begin() + offset, file.begin() + offset + static_cast<std::int64_t>(n));
  });
  EXPECT_EQ(source.kind, SourceKind::ProgramJpeg);
  ASSERT_TRUE(source.record);
  EXPECT_EQ(InfoText(*source.record), testing::InfoTextOf(f, 3));
}

// ---- Bytes in the page ---------------------------------------------------------

struct TextCase {
  const char* name;
  // A std::string and not a C string, because one case holds a NUL byte that would end it early.
  std::string bytes;
  std::string html;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class HtmlTextOf : public ::testing::TestWithParam<TextCase> {};

TEST_P(HtmlTextOf, EscapesAndKeepsTheTextValid) {
  EXPECT_EQ(HtmlText(GetParam().bytes), GetParam().html);
}

// Bytes that are not valid UTF-8 are read one by one as Latin-1, and control characters become
// U+FFFD (EF BF BD). For the surrogate ED A0 80 this gives U+00ED, U+00A0 and, as 80 is a control
// character there, U+FFFD. The input with a NUL passes its length of 5, or it would end after the
// "a". The expected literal is split before "b" because a hex escape would take that letter in as
// a digit.
INSTANTIATE_TEST_SUITE_P(
    Bytes, HtmlTextOf,
    ::testing::Values(TextCase{"plain", "75NE07K.jpg", "75NE07K.jpg"},
                      TextCase{"markup", "<b>&\"x'</b>", "&lt;b&gt;&amp;&quot;x&#39;&lt;/b&gt;"},
                      TextCase{"script", "<script>alert(1)</script>",
                               "&lt;script&gt;alert(1)&lt;/script&gt;"},
                      TextCase{"utf8_kept", "写真 é", "写真 é"},
                      TextCase{"latin1_byte", "caf\xE9", "café"},
                      TextCase{"control_characters", std::string("a\0b\x1b\x7f", 5),
                               "a\xEF\xBF\xBD"
                               "b\xEF\xBF\xBD\xEF\xBF\xBD"},
                      TextCase{"c1_byte", "\x85", "\xEF\xBF\xBD"},
                      TextCase{"overlong_utf8", "\xC0\xBC", "\xC3\x80\xC2\xBC"},
                      TextCase{"surrogate_in_utf8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xEF\xBF\xBD"},
                      TextCase{"cut_sequence", "\xE5\x86", "\xC3\xA5\xEF\xBF\xBD"}),
    [](const auto& info) { return std::string(info.param.name); });

// The slash stays, as it separates folders, while "?", "#" and "%" would change the meaning of a
// link. Unlike HtmlText, UrlPath keeps invalid bytes as they are: FF becomes %FF, so the link
// still names the file on disk.
TEST(UrlPath, EveryByteButThePlainOnesIsEncoded) {
  EXPECT_EQ(UrlPath("2024/75NE07K.jpg"), "2024/75NE07K.jpg");
  EXPECT_EQ(UrlPath("a b/<x>&\"'#?%.jpg"), "a%20b/%3Cx%3E%26%22%27%23%3F%25.jpg");
  EXPECT_EQ(UrlPath("写.jpg"), "%E5%86%99.jpg");
  EXPECT_EQ(UrlPath("\xFF.pmp"), "%FF.pmp");
}

// ---- The page -------------------------------------------------------------------

GalleryEntry Entry(const std::string& path, std::optional<LocalDateTime> shot,
                   bool withFacts = true) {
  GalleryEntry e;
  e.path = path;
  // Without facts the entry keeps an empty record, like a JPEG from elsewhere. That differs from
  // an entry with a record whose stamp is no date.
  if (withFacts) {
    PictureRecord r;
    // A stamp of no real date stands for no shot time.
    r.shot =
        shot
            ? Stamp{{static_cast<std::uint8_t>(shot->year % 100),
                     static_cast<std::uint8_t>(shot->month), static_cast<std::uint8_t>(shot->day),
                     static_cast<std::uint8_t>(shot->hour), static_cast<std::uint8_t>(shot->minute),
                     static_cast<std::uint8_t>(shot->second)}}
            : Stamp{{97, 13, 1, 0, 0, 0}};
    r.quality = Quality::Standard;
    r.shutter = ShutterSpeed::S60;
    r.flash = true;
    // The trailing space is deliberate input: the alt texts are expected to close the quotation
    // right after "001".
    r.text = "SONY DSC-F1 No.001 ";
    r.number = 7;
    e.record = r;
    e.numberKnown = true;
  }
  // No such file is needed, as the page only writes the name and size into its markup.
  e.thumbnail = "0123456789abcdef.jpg";
  e.thumbnailWidth = 240;
  e.thumbnailHeight = 180;
  return e;
}

std::vector<std::string> HrefsOf(const std::string& page) {
  std::vector<std::string> hrefs;
  // The page lies in a subfolder, so links to pictures start with "../". The captured part is
  // still percent-encoded, which makes no difference for the plain names used here.
  const std::regex href("<a href=\"\\.\\./([^\"]*)\"");
  // The iterator refers to both the page and the regex, so neither may be a temporary; a
  // default-constructed iterator marks the end.
  for (auto it = std::sregex_iterator(page.begin(), page.end(), href); it != std::sregex_iterator();
       ++it) {
    hrefs.push_back((*it)[1]);
  }
  return hrefs;
}

TEST(GalleryPage, ByShotTimeThenWithoutTimeByPathGroupedByDay) {
  std::vector<GalleryEntry> entries = {
      Entry("z-no-time.jpg", std::nullopt),
      Entry("b.jpg", LocalDateTime{1997, 5, 24, 9, 0, 0}),
      Entry("elsewhere.jpg", std::nullopt, false),
      Entry("a.jpg", LocalDateTime{1997, 5, 24, 9, 0, 0}),
      Entry("late.jpg", LocalDateTime{1997, 5, 23, 23, 59, 59}),
      Entry("sub/early.pmp", LocalDateTime{1997, 5, 23, 0, 0, 1}),
      Entry("y2k.jpg", LocalDateTime{2000, 1, 1, 0, 0, 0}),
  };
  // The two pictures of 24 May at 09:00:00 tie and are ordered by path. The entry without a record
  // and the one with month 13 both count as having no time, so they go last, also by path.
  SortGalleryEntries(entries);
  const std::string page = GalleryPage(entries, "photos", Language::English);
  EXPECT_EQ(HrefsOf(page), (std::vector<std::string>{"sub/early.pmp", "late.jpg", "a.jpg", "b.jpg",
                                                     "y2k.jpg", "elsewhere.jpg", "z-no-time.jpg"}));
  std::vector<std::string> headings;
  // The time element is optional in the pattern because the heading for pictures without a shot
  // time has none. Group 2 is the visible text in either case.
  const std::regex h2("<h2>(?:<time datetime=\"([^\"]*)\">)?([^<]*)");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), h2); it != std::sregex_iterator();
       ++it) {
    headings.push_back((*it)[2]);
  }
  // Seven entries give four headings: one second past midnight and 23:59:59 fall on the same day,
  // and both kinds of missing time share the last group.
  EXPECT_EQ(headings,
            (std::vector<std::string>{"Friday, 23 May 1997", "Saturday, 24 May 1997",
                                      "Saturday, 1 January 2000", "Without a shot time"}));
}

TEST(GalleryPage, SelfContainedUtf8PageForPhones) {
  const std::vector<GalleryEntry> entries = {Entry("a.jpg", LocalDateTime{1997, 5, 23, 1, 2, 3})};
  for (const Language language : {Language::English, Language::Japanese}) {
    const std::string page = GalleryPage(entries, "photos", language);
    // With position 0, rfind can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"", 0), 0u);
    EXPECT_NE(page.find(language == Language::English ? "lang=\"en\"" : "lang=\"ja\""),
              std::string::npos);
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(page.find("<meta name=\"viewport\" content=\"width=device-width"), std::string::npos);
    EXPECT_NE(page.find("<style>"), std::string::npos);
    // Anything here would make the page load from outside itself or run a script. The bare "//"
    // also catches addresses given without a scheme.
    for (const char* outside : {"<script", "http:", "https:", "//", "<link", "@import", "url("}) {
      EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    }
    // Width and height in the markup let the browser keep the room free before a thumbnail has
    // loaded, so the page does not jump.
    EXPECT_NE(page.find("src=\"thumbs/0123456789abcdef.jpg\" width=\"240\" height=\"180\""),
              std::string::npos);
  }
}

TEST(GalleryPage, AltTextsSayTheShotDataInWords) {
  GalleryEntry e = Entry("75NE07K.jpg", LocalDateTime{1997, 5, 23, 14, 7, 41});
  EXPECT_EQ(GalleryAltText(e, Language::English),
            "Picture 75NE07K.jpg, taken on Friday, 23 May 1997 at 14:07:41, standard quality, "
            "shutter 1/60 second, flash on, text “SONY DSC-F1 No.001”, picture number 7.");
  EXPECT_EQ(GalleryAltText(e, Language::Japanese),
            "写真 75NE07K.jpg、1997年5月23日(金) 14時07分41秒に撮影、画質スタンダード、"
            "シャッター 1/60 秒、フラッシュあり、テキスト「SONY DSC-F1 No.001」、番号 7。");
  // Month 13 makes the stamp invalid. An unknown quality and an unknown number are left out of the
  // sentence entirely, though the record still holds 7, while a missing time is said in words.
  e.record->shot = Stamp{{97, 13, 1, 0, 0, 0}};
  e.record->shutter = ShutterSpeed::Auto;
  e.record->quality = Quality::Unknown;
  e.record->flash = false;
  e.numberKnown = false;
  EXPECT_EQ(GalleryAltText(e, Language::English),
            "Picture 75NE07K.jpg, no valid shot time, automatic shutter, flash off, "
            "text “SONY DSC-F1 No.001”.");
  const GalleryEntry elsewhere = Entry("holiday.jpg", std::nullopt, false);
  EXPECT_EQ(GalleryAltText(elsewhere, Language::English), "Picture holiday.jpg.");
  EXPECT_EQ(GalleryAltText(elsewhere, Language::Japanese), "写真 holiday.jpg。");
}

TEST(GalleryPage, HostileNamesAndTextsCannotOpenATag) {
  GalleryEntry e =
      Entry("<img src=x onerror=alert(1)>&\".jpg", LocalDateTime{1997, 5, 23, 1, 2, 3});
  // Unescaped, the quote would end the alt attribute and the rest would open a script element.
  e.record->text = "\"><script>x</script>";
  GalleryEntry broken = Entry("a\"b<c>.jpg", std::nullopt, false);
  // An empty thumbnail name makes the page write a text link instead of an img element.
  broken.thumbnail.clear();
  // The folder's name is a third way in for markup, besides paths and record texts.
  const std::string page = GalleryPage({e, broken}, "<i>folder</i>", Language::English);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<img src=x"), std::string::npos);
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt;&amp;&quot;.jpg"), std::string::npos);
  // The same name needs two encodings: HTML entities where it is shown, percent-encoding in the
  // link.
  EXPECT_NE(page.find("href=\"../%3Cimg%20src%3Dx%20onerror%3Dalert%281%29%3E%26%22.jpg\""),
            std::string::npos);
  // Only the page's own tags: every "<" opens one of them.
  const std::regex tag("<(/?)([a-zA-Z0-9!]+)");
  // An element newly used by GalleryPage has to be added here, or this test fails. The pattern
  // takes an optional slash, so closing tags are checked as well.
  const std::set<std::string> ours = {"!DOCTYPE", "html",       "head", "meta", "title",  "style",
                                      "body",     "header",     "h1",   "p",    "main",   "section",
                                      "h2",       "time",       "ul",   "li",   "figure", "a",
                                      "img",      "figcaption", "span"};
  for (auto it = std::sregex_iterator(page.begin(), page.end(), tag); it != std::sregex_iterator();
       ++it) {
    EXPECT_TRUE(ours.count((*it)[2])) << (*it)[0];
  }
  // The picture without a thumbnail says in its link what it leads to.
  EXPECT_NE(page.find("aria-label=\"Picture a&quot;b&lt;c&gt;.jpg.\">No preview</a>"),
            std::string::npos);
}

TEST(GalleryPage, SameEntriesSameBytes) {
  std::vector<GalleryEntry> a = {Entry("b.jpg", LocalDateTime{1997, 5, 24, 9, 0, 0}),
                                 Entry("a.jpg", std::nullopt)};
  // The same two entries in reverse, so that equal pages can only come from the sort.
  std::vector<GalleryEntry> b = {a[1], a[0]};
  // Sorted, "b.jpg" comes before "a.jpg" in both lists, because an entry with a shot time goes
  // before one without.
  SortGalleryEntries(a);
  SortGalleryEntries(b);
  EXPECT_EQ(GalleryPage(a, "x", Language::English), GalleryPage(b, "x", Language::English));
}

TEST(GalleryDayText, WeekdaysOfKnownDays) {
  // 2000 is divisible by 400 and so has a 29 February; a calendar that skips all century years
  // would go wrong here.
  EXPECT_EQ(GalleryDayText({2000, 2, 29, 0, 0, 0}, Language::English), "Tuesday, 29 February 2000");
  EXPECT_EQ(GalleryDayText({1970, 1, 1, 0, 0, 0}, Language::Japanese), "1970年1月1日(木)");
  EXPECT_EQ(GalleryDayText({2069, 12, 31, 0, 0, 0}, Language::English),
            "Tuesday, 31 December 2069");
}

}  // namespace
}  // namespace tovrex
