// The text form of TOVREX.INI: how it is written, and what reading makes of
// files written by hand or damaged.

#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "support/format_number.h"

namespace tovrex {
namespace {

// All but the folder is left at its default, so tests that compare the written text also pin the
// defaults: 1, 2, 1, 1, 1 and the window at 780 and 6675.
Settings Sample() {
  Settings s;
  s.OutputFolder = "/home/user/Pictures/";
  return s;
}

TEST(SettingsFile, DefaultFileHasTheExactBytes) {
  // Line 7: " 780 " filled with blanks to 14 characters, then " 6675 " from column 15.
  EXPECT_EQ(FormatSettingsFile(Sample()),
            " 1 \r\n"
            " 2 \r\n"
            " 1 \r\n"
            " 1 \r\n"
            " 1 \r\n"
            "/home/user/Pictures/\r\n"
            " 780           6675 \r\n");
  EXPECT_EQ(FormatSettingsFile(Sample()).substr(47 + 14, 8), " 6675 \r\n");
}

struct NumberCase {
  float value;
  const char* written;
};

// GoogleTest finds this through the argument's namespace and uses it to describe a case, where it
// would otherwise dump the struct's bytes.
void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << c.value << " as \"" << c.written << "\"";
}
class SettingsNumberForm : public ::testing::TestWithParam<NumberCase> {};

TEST_P(SettingsNumberForm, SignPositionShortestFormOneBlank) {
  EXPECT_EQ(FormatSettingsNumber(GetParam().value), GetParam().written);
}

// Negative zero is written without its sign, and the zero before a decimal point is dropped, so
// 0.5 gives .5 and -0.25 gives -.25. The float nearest to 0.1 is written as .1, not with the
// further digits of its exact value.
INSTANTIATE_TEST_SUITE_P(Values, SettingsNumberForm,
                         ::testing::Values(NumberCase{1, " 1 "}, NumberCase{0, " 0 "},
                                           NumberCase{-0.0f, " 0 "}, NumberCase{-3, "-3 "},
                                           NumberCase{32767, " 32767 "},
                                           NumberCase{-32768, "-32768 "},
                                           NumberCase{12.5f, " 12.5 "}, NumberCase{0.5f, " .5 "},
                                           NumberCase{-0.25f, "-.25 "}, NumberCase{0.1f, " .1 "},
                                           NumberCase{1e7f, " 10000000 "}));

struct ZoneCase {
  float left;
  std::size_t width;         // characters the first number takes, blank after it included
  std::size_t secondColumn;  // counted from 1
};

void PrintTo(const ZoneCase& c, std::ostream* os) {
  *os << c.left << ": " << c.width << " characters, second number in column " << c.secondColumn;
}
class SettingsPrintZone : public ::testing::TestWithParam<ZoneCase> {};

// Zones are 14 characters wide, so the second number starts in column 15, 29 or 43. A first number
// that fills its zone exactly pushes the second one a whole zone on: width 13 gives column 15,
// width 14 gives column 29.
TEST_P(SettingsPrintZone, SecondNumberOfLine7StartsInTheNextZone) {
  const ZoneCase& c = GetParam();
  // The padding expected below is worked out from the table's width, so a wrong width has to stop
  // the test here.
  ASSERT_EQ(FormatSettingsNumber(c.left).size(), c.width);
  Settings s = Sample();
  s.WindowLeft = c.left;
  s.WindowTop = 6675;
  const std::string text = FormatSettingsFile(s);
  const std::string line7 = text.substr(text.rfind("\r\n", text.size() - 3) + 2);
  // For 780 the padding is 15 - 1 - 5 = 9 blanks.
  EXPECT_EQ(line7, FormatSettingsNumber(c.left) + std::string(c.secondColumn - 1 - c.width, ' ') +
                       " 6675 \r\n");
}

// The float 1e25f lies just below 10^25 and so has 25 digits, which with sign position and blank
// makes 27. The float 1e26f lies just above 10^26 and has 27 digits, which makes 29.
INSTANTIATE_TEST_SUITE_P(Widths, SettingsPrintZone,
                         ::testing::Values(ZoneCase{780, 5, 15}, ZoneCase{-1, 3, 15},
                                           ZoneCase{1e10f, 13, 15},
                                           ZoneCase{1e12f, 14, 29},  // exactly one zone
                                           ZoneCase{-1e13f, 15, 29}, ZoneCase{1e25f, 27, 29},
                                           ZoneCase{1e26f, 29, 43}));

TEST(SettingsFile, WrittenSettingsReadBackUnchanged) {
  // Commas, blanks at either end, backslashes and characters outside ASCII: each folder must come
  // back byte for byte, whether or not it had to be quoted.
  const char* folders[] = {"/home/user/Pictures/", "/srv/写真/2024",   "/media/user/Photos, 2024",
                           "  /leading/blanks",    "/trailing blank ", "C:\\DSC\\"};
  for (const char* folder : folders) {
    Settings s;
    // The port, speed, language and HTML values differ from the defaults, so a field that was
    // never read back would show.
    s.PortNumber = 4;
    s.SpeedIndex = 0;
    s.UiLanguage = 0;
    s.HtmlOption = 0;
    s.JpegOutput = PictureFormat::Camera;
    s.OutputFolder = folder;
    // Both window values are exact in binary, so they can be compared for equality.
    s.WindowLeft = -1234.5f;
    s.WindowTop = 0.25f;
    const std::optional<Settings> back = ParseSettingsFile(FormatSettingsFile(s));
    ASSERT_TRUE(back.has_value()) << folder;
    EXPECT_EQ(back->PortNumber, 4);
    EXPECT_EQ(back->SpeedIndex, 0);
    EXPECT_EQ(back->UiLanguage, 0);
    EXPECT_EQ(back->HtmlOption, 0);
    EXPECT_EQ(back->JpegOutput, PictureFormat::Camera);
    EXPECT_EQ(back->OutputFolder, folder);
    EXPECT_EQ(back->WindowLeft, -1234.5f);
    EXPECT_EQ(back->WindowTop, 0.25f);
  }
}

// A comma would end the folder when it is read, so it calls for quotes; a blank inside the folder
// would not, so My Pictures stays bare.
TEST(SettingsFile, OnlyAFolderThatWouldNotReadBackIsQuoted) {
  Settings s = Sample();
  s.OutputFolder = "/media/user/Photos, 2024";
  EXPECT_NE(FormatSettingsFile(s).find("\r\n\"/media/user/Photos, 2024\"\r\n"), std::string::npos);
  s.OutputFolder = "/home/user/My Pictures";
  EXPECT_NE(FormatSettingsFile(s).find("\r\n/home/user/My Pictures\r\n"), std::string::npos);
}

struct ReadCase {
  const char* name;
  const char* text;
  bool readable;
  // Left empty in the refused cases, where the test returns before looking at it.
  Settings expected;  // when readable
};

// The arguments come in the order of the file's items. The picture format is given as a number, so
// that a case can state any value a file may hold, such as 7.
Settings Values(std::int16_t port, std::int16_t speed, std::int16_t language, std::int16_t html,
                std::int16_t jpeg, const char* folder, float left, float top) {
  Settings s;
  s.PortNumber = port;
  s.SpeedIndex = speed;
  s.UiLanguage = language;
  s.HtmlOption = html;
  s.JpegOutput = testing::FormatOfNumber(jpeg);
  s.OutputFolder = folder;
  s.WindowLeft = left;
  s.WindowTop = top;
  return s;
}

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
class SettingsRead : public ::testing::TestWithParam<ReadCase> {};

// Numbers end at a comma, a blank or a line end, the folder only at a comma or a line end. That is
// why the whole file may stand on one line with commas, and why 780 and 6675 may be parted by
// blanks alone.
TEST_P(SettingsRead, ItemsByLineEndCommaOrBlank) {
  const ReadCase& c = GetParam();
  const std::optional<Settings> read = ParseSettingsFile(c.text);
  // Must be an ASSERT: if a readable file were expected and refused, or the other way round, the
  // comparisons below would mean nothing.
  ASSERT_EQ(read.has_value(), c.readable);
  if (!read) return;
  EXPECT_EQ(read->PortNumber, c.expected.PortNumber);
  EXPECT_EQ(read->SpeedIndex, c.expected.SpeedIndex);
  EXPECT_EQ(read->UiLanguage, c.expected.UiLanguage);
  EXPECT_EQ(read->HtmlOption, c.expected.HtmlOption);
  EXPECT_EQ(read->JpegOutput, c.expected.JpegOutput);
  EXPECT_EQ(read->OutputFolder, c.expected.OutputFolder);
  EXPECT_EQ(read->WindowLeft, c.expected.WindowLeft);
  EXPECT_EQ(read->WindowTop, c.expected.WindowTop);
}

// Reading checks form, not meaning: port 9 and speed 7 are accepted, but 32768 is refused because
// it does not fit 16 bits, and 1E39 because it exceeds a float. Fractions round half to even, so
// 2.5 and 1.5 both give 2. One bad or missing item refuses the whole file. An empty line counts as
// an item, so it is refused where a number or the folder belongs, while text after the last item
// is ignored.
const ReadCase kReadCases[] = {
    {"AsWritten", " 3 \r\n 1 \r\n 0 \r\n 0 \r\n 1 \r\n/tmp/x/\r\n 780          6675 \r\n", true,
     Values(3, 1, 0, 0, 1, "/tmp/x/", 780, 6675)},
    {"CommaOnLine7", "1\r\n2\r\n1\r\n1\r\n1\r\n/tmp/x\r\n780,6675\r\n", true,
     Values(1, 2, 1, 1, 1, "/tmp/x", 780, 6675)},
    {"CommaAndBlanksOnLine7", "1\r\n2\r\n1\r\n1\r\n1\r\n/tmp/x\r\n 780 , 6675 \r\n", true,
     Values(1, 2, 1, 1, 1, "/tmp/x", 780, 6675)},
    {"AllOnOneLineByCommas", "5,0,1,0,0,/tmp/y,-15,30", true,
     Values(5, 0, 1, 0, 0, "/tmp/y", -15, 30)},
    {"LineFeedsOnly", "2\n1\n1\n1\n1\n/tmp/z\n1.5 2.25\n", true,
     Values(2, 1, 1, 1, 1, "/tmp/z", 1.5f, 2.25f)},
    {"TabsAndBlanksInFront", "\t 1\r\n  2\r\n 1\r\n 1\r\n 1\r\n   /tmp/x\r\n 1 2\r\n", true,
     Values(1, 2, 1, 1, 1, "/tmp/x", 1, 2)},
    {"UiLanguage5", " 1 \r\n 2 \r\n 5 \r\n 1 \r\n 1 \r\n/a\r\n 1  2 \r\n", true,
     Values(1, 2, 5, 1, 1, "/a", 1, 2)},
    {"JpegOutput7", " 1 \r\n 2 \r\n 1 \r\n 1 \r\n 7 \r\n/a\r\n 1  2 \r\n", true,
     Values(1, 2, 1, 1, 7, "/a", 1, 2)},
    {"HtmlOption2", " 1 \r\n 2 \r\n 1 \r\n 2 \r\n 1 \r\n/a\r\n 1  2 \r\n", true,
     Values(1, 2, 1, 2, 1, "/a", 1, 2)},
    {"OutOfRangePortIsStillRead", " 9 \r\n 7 \r\n 1 \r\n 1 \r\n 1 \r\n/a\r\n 1  2 \r\n", true,
     Values(9, 7, 1, 1, 1, "/a", 1, 2)},
    {"FractionRoundsHalfToEven", " 2.5 \r\n 1.5 \r\n 1 \r\n 1 \r\n 1 \r\n/a\r\n 1  2 \r\n", true,
     Values(2, 2, 1, 1, 1, "/a", 1, 2)},
    {"SixteenBitLimits", "32767\r\n-32768\r\n1\r\n1\r\n1\r\n/a\r\n1 2\r\n", true,
     Values(32767, -32768, 1, 1, 1, "/a", 1, 2)},
    {"QuotedFolderWithComma", "1\r\n2\r\n1\r\n1\r\n1\r\n\"/m/a, b\"\r\n1 2\r\n", true,
     Values(1, 2, 1, 1, 1, "/m/a, b", 1, 2)},
    {"ByteOrderMark", "\xEF\xBB\xBF 1 \r\n 2 \r\n 1 \r\n 1 \r\n 1 \r\n/a\r\n 1  2 \r\n", true,
     Values(1, 2, 1, 1, 1, "/a", 1, 2)},
    {"ExtraLinesIgnored", "1\r\n2\r\n1\r\n1\r\n1\r\n/a\r\n1 2\r\ngarbage\r\n", true,
     Values(1, 2, 1, 1, 1, "/a", 1, 2)},
    {"FourLines", " 1 \r\n 2 \r\n 1 \r\n 1 \r\n", false, {}},
    {"Empty", "", false, {}},
    {"SecondNumberOfLine7Missing", "1\r\n2\r\n1\r\n1\r\n1\r\n/a\r\n780\r\n", false, {}},
    {"NumberTooLargeFor16Bits", "70000\r\n2\r\n1\r\n1\r\n1\r\n/a\r\n1 2\r\n", false, {}},
    {"JustOverTheLimit", "1\r\n2\r\n32768\r\n1\r\n1\r\n/a\r\n1 2\r\n", false, {}},
    {"NumberTooLargeForSingle", "1\r\n2\r\n1\r\n1\r\n1\r\n/a\r\n1E39 2\r\n", false, {}},
    {"TextWhereANumberBelongs", "COM1\r\n2\r\n1\r\n1\r\n1\r\n/a\r\n1 2\r\n", false, {}},
    {"DigitsFollowedByText", "1\r\n2x\r\n1\r\n1\r\n1\r\n/a\r\n1 2\r\n", false, {}},
    {"TextInLine7", "1\r\n2\r\n1\r\n1\r\n1\r\n/a\r\nleft,top\r\n", false, {}},
    {"InfinityIsNoNumber", "1\r\n2\r\n1\r\n1\r\n1\r\n/a\r\ninf 2\r\n", false, {}},
    {"EmptyLineForANumber", "1\r\n\r\n2\r\n1\r\n1\r\n1\r\n/a\r\n1 2\r\n", false, {}},
    {"EmptyFolder", "1\r\n2\r\n1\r\n1\r\n1\r\n\r\n1 2\r\n", false, {}},
    {"UnclosedQuote", "1\r\n2\r\n1\r\n1\r\n1\r\n\"/a\r\n1 2\r\n", false, {}},
};

INSTANTIATE_TEST_SUITE_P(Files, SettingsRead, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                           // The name becomes part of the test's name, so it must be unique in the
                           // table and made of letters and digits, without blanks.
                           return std::string(info.param.name);
                         });

// Damaged files of every kind: a good file with a few random edits. Reading
// never fails otherwise than by refusing, and whatever it accepts is written
// back in a form that reads the same.
TEST(SettingsFile, DamagedFilesAreRefusedOrReadConsistently) {
  // The standard fixes this generator's sequence, and the draws below use % instead of a library
  // distribution, whose results may differ between standard libraries.
  std::mt19937 random(20240607);  // fixed, so that a failure repeats
  // Separators, quotes, signs and numbers beyond the limits, the things reading has to decide on.
  // The zero byte is built with a length, because a string made from the literal "\0" would be
  // empty.
  const std::string pieces[] = {
      " ", ",", "\r\n", "\n",    "\r", "\"",    "-",    "+",  ".",    "e",
      "1", "0", "9",    "32767", "x",  "70000", "1e39", "\t", "/tmp", std::string(1, '\0')};
  const std::string good = FormatSettingsFile(Sample());
  std::size_t accepted = 0;
  std::size_t refused = 0;
  for (int round = 0; round < 20000; ++round) {
    // Each round starts again from the good file, so damage does not pile up beyond four edits.
    std::string text = good;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      // Taking a remainder by zero is undefined, hence the test for empty text. Otherwise the
      // position is below the size, as erase and replace need; an erase that reaches past the end
      // is cut short.
      const std::size_t at = text.empty() ? 0 : random() % text.size();
      switch (random() % 3) {
        case 0:
          text.insert(at, pieces[random() % std::size(pieces)]);
          break;
        case 1:
          if (!text.empty()) text.erase(at, 1 + random() % 3);
          break;
        default:
          if (!text.empty()) text.replace(at, 1, pieces[random() % std::size(pieces)]);
      }
    }
    const std::optional<Settings> read = ParseSettingsFile(text);
    if (!read) {
      ++refused;
      continue;
    }
    ++accepted;
    // The damaged text itself cannot be compared with the written one, since many spellings read
    // the same. Instead the accepted values are written and read again, and must not change.
    const std::optional<Settings> again = ParseSettingsFile(FormatSettingsFile(*read));
    ASSERT_TRUE(again.has_value()) << text;
    EXPECT_EQ(again->PortNumber, read->PortNumber);
    EXPECT_EQ(again->JpegOutput, read->JpegOutput);
    EXPECT_EQ(again->OutputFolder, read->OutputFolder) << text;
    // Exact comparison is meant: the digits written must give back the very same float.
    EXPECT_EQ(again->WindowLeft, read->WindowLeft);
    EXPECT_EQ(again->WindowTop, read->WindowTop);
  }
  // Guards against a hollow pass: a reader that refused everything would never reach the
  // comparisons, and one that accepted nearly everything would leave refusal untried.
  EXPECT_GT(accepted, 1000u);
  EXPECT_GT(refused, 1000u);
}

}  // namespace
}  // namespace tovrex
