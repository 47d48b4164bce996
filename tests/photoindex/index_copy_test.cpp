// Where the new lines go in an existing page, and that every other byte of it
// passes through: line ends of every kind, NUL bytes, other encodings, a last
// line without a line break, lines longer than any buffer.

#include "photoindex/index_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "photoindex/body_line_finder.h"
#include "photoindex/index_lines.h"
#include "photoindex/index_page.h"
#include "photoindex/index_test_support.h"
#include "support/scripted_messages.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

using test::Exists;
using test::PictureInfo;
using test::ReadAll;
using test::WriteAll;
using testing::ScriptedMessages;

// Stands for "no place" both in what the finder returns and in what a case expects, so the two
// compare directly.
constexpr std::size_t kNowhere = BodyLineFinder::kNotHere;

// The page is head + tail; the new lines go between the two, or nowhere.
struct PageCase {
  const char* name;
  std::string head;
  std::string tail;
  bool found = true;
  bool addsLineBreak = false;  // a CR LF goes in first (body line last, without a break)

  std::string page() const { return head + tail; }
  // An offset into the original page: "CrLf" gives 8 + 8 = 16. For "BodyLastWithoutBreak" it is
  // 14, the page's end; the CR LF that the copy adds is not counted.
  std::size_t insertAt() const { return found ? head.size() : kNowhere; }
  friend void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }
};

// The size is passed because building a string from a plain literal would stop at its first NUL
// byte. It must match the literal, escapes counted as one byte each.
std::string S(const char* bytes, std::size_t size) { return std::string(bytes, size); }

// The whole page sits in the head, but `found` is false, so the head's length is never taken as a
// place.
PageCase NotFound(const char* name, std::string page) { return {name, std::move(page), "", false}; }

const std::vector<PageCase>& Cases() {
  // A match needs "<BODY", in either case, at the first byte of a line; what follows the tag on
  // that line does not matter. CR, LF and CR LF each end a line, so in "CrCrLf" the first CR
  // closes the body line and the CR LF after it belongs to the tail.
  static const std::vector<PageCase> cases = {
      {"CrLf", "<HTML>\r\n<BODY>\r\n", "rest\r\n"},
      {"LfOnly", "<HTML>\n<BODY>\n", "rest\n"},
      {"CrOnly", "<HTML>\r<BODY>\r", "rest\r"},
      {"MixedLineEnds", "a\r\n<body x>\n", "b\rc"},
      {"LowerCase", "<html>\r\n<body bgcolor=white>\r\n", "</body>\r\n"},
      {"MixedCase", "<BoDy>\r\n", ""},
      {"TagFollowedByMore", "<BODYX\r\n", ""},
      {"FirstBodyLineOnly", "<BODY>\r\n", "<BODY>\r\n"},
      {"BodyLastWithoutBreak", "<HTML>\r\n<BODY>", "", true, true},
      {"BodyLastWithCr", "<HTML>\r\n<BODY>\r", ""},
      {"BodyLastWithLf", "<HTML>\r\n<BODY>\n", ""},
      {"CrCrLf", "<BODY>\r", "\r\nX"},
      {"LfCr", "<BODY>\n", "\rX"},
      {"NulBytes", S("A\0B\r\n<BODY\0>\r\n", 14), S("\0\0\0", 3)},
      {"ShiftJisAround", "\x82\xa0\x82\xa2\r\n<BODY>\r\n", "\x93\xfa\x96\x7b"},
      NotFound("NulBeforeTheTag", S("\0<BODY>\r\n", 9)),
      NotFound("Indented", "<HTML>\r\n  <BODY>\r\n</HTML>\r\n"),
      NotFound("TabIndented", "\t<BODY>\r\n"),
      NotFound("TextInFront", "x<BODY>\r\n"),
      NotFound("TagCutByALineBreak", "<BO\r\nDY>\r\n"),
      NotFound("ShortLastLine", "<HTML>\r\n<BOD"),
      NotFound("Empty", ""),
  };
  return cases;
}

std::string Expected(const PageCase& c, const std::string& inserted) {
  if (!c.found) return c.page();
  return c.head + (c.addsLineBreak ? "\r\n" : "") + inserted + c.tail;
}

// Feeds the page in pieces of `size` bytes; the offset over the whole page.
std::size_t FindInPieces(const std::string& page, std::size_t size, bool& addsBreak) {
  // One finder serves the whole page, since a tag or a CR LF may be split between two pieces and
  // has to be remembered from one call to the next.
  BodyLineFinder finder;
  addsBreak = false;
  for (std::size_t start = 0; start < page.size(); start += size) {
    const std::size_t at = finder.Feed(std::string_view(page).substr(start, size));
    // The finder counts within the piece it was given. With pieces of 7, "<BODY>\r" leaves open
    // whether an LF follows; the second piece then gives 0 for "CrCrLf" (7 + 0 = 7) and 1 for
    // "MixedCase" (7 + 1 = 8).
    if (at != kNowhere) return start + at;
  }
  // Reached when no piece settled the place, as with a body line whose lone CR is the page's last
  // byte: only the end of the page shows that no LF follows.
  switch (finder.Finish()) {
    case BodyLineFinder::AtEnd::NotFound:
      return kNowhere;
    case BodyLineFinder::AtEnd::AfterLineBreak:
      addsBreak = true;
      return page.size();
    case BodyLineFinder::AtEnd::Here:
      return page.size();
  }
  return kNowhere;
}

class PageBytes : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageBytes, TheFinderAgreesForEveryWayOfCuttingThePage) {
  const PageCase& c = GetParam();
  const std::string page = c.page();
  // The lower bound of 1 gives the empty page one round, in which the finder is finished without
  // having been fed. A piece size of 0 would never advance.
  for (std::size_t size = 1; size <= std::max<std::size_t>(page.size(), 1); ++size) {
    bool addsBreak = false;
    EXPECT_EQ(FindInPieces(page, size, addsBreak), c.insertAt()) << "pieces of " << size;
    EXPECT_EQ(addsBreak, c.addsLineBreak) << "pieces of " << size;
  }
}

TEST_P(PageBytes, TheCopyKeepsEveryByteWithAnyBuffer) {
  const PageCase& c = GetParam();
  testing::TempFolder folder{"index"};
  WriteAll(folder / "from", c.page());
  const std::string inserted = "<P>new</P>\r\n";
  for (std::size_t buffer :
       {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, kIndexCopyBufferSize}) {
    FileReader from;
    FileWriter to;
    ASSERT_TRUE(from.Open(folder / "from"));
    // Every round reuses the name "to". In the first round there is nothing to remove, which is
    // not an error here.
    std::filesystem::remove(folder / "to");
    ASSERT_TRUE(to.CreateNew(folder / "to"));
    const IndexCopyResult r = CopyPageInserting(from, to, inserted, buffer);
    ASSERT_TRUE(to.Close());
    EXPECT_TRUE(r.file) << r.file.detail;
    // A page without the tag is still a successful copy: `file` reports success while `inserted`
    // is false.
    EXPECT_EQ(r.inserted, c.found);
    EXPECT_EQ(ReadAll(folder / "to"), Expected(c, inserted)) << "buffer of " << buffer;
  }
}

TEST_P(PageBytes, AnEntryGoesInWhereTheFinderSaysAndNothingElseChanges) {
  const PageCase& c = GetParam();
  testing::TempFolder folder{"index"};
  WriteAll(folder / kIndexPageName, c.page());
  ScriptedMessages messages;
  AddIndexEntry(folder.String(), "75NE07K.jpg", PictureInfo(), messages);
  // Holds for the pages without a body line too: the entry is dropped silently, and an existing
  // empty page stays empty.
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_EQ(ReadAll(folder / kIndexPageName),
            Expected(c, IndexEntryLine("75NE07K.jpg", PictureInfo()) + "\r\n"));
  EXPECT_FALSE(Exists(folder / kIndexOldName));
  EXPECT_FALSE(Exists(folder / kIndexNewName));
}

// The case name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Pages, PageBytes, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines of 10 MB, before, as and after the body line, with bytes of every value.
struct LongLineCase {
  const char* name;
  std::string before;
  std::string body;
  std::string after;
  friend void PrintTo(const LongLineCase& c, std::ostream* os) { *os << c.name; }
};

std::string EveryByteValue(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    // 7 has no common factor with 256, so any 256 bytes in a row run through every value. CR and
    // LF then become NUL to keep the result a single line: i = 1 gives 10, an LF, and is stored as
    // 0.
    char c = static_cast<char>(i * 7 + 3);
    if (c == '\r' || c == '\n') c = '\0';
    bytes[i] = c;
  }
  return bytes;
}

class LongLines : public ::testing::TestWithParam<LongLineCase> {};

TEST_P(LongLines, PassThroughWhole) {
  const LongLineCase& c = GetParam();
  const std::string page = c.before + c.body + c.after;
  const std::string inserted = "<P>new</P>\r\n";
  // No line break is added here, so each case's body line must end with its own.
  const std::string expected = c.before + c.body + inserted + c.after;
  testing::TempFolder folder{"index"};
  WriteAll(folder / "from", page);
  // 4093 does not divide the long line's length, so the buffer's edges do not line up with the
  // line's ends.
  for (std::size_t buffer : {std::size_t{4093}, kIndexCopyBufferSize}) {
    FileReader from;
    FileWriter to;
    ASSERT_TRUE(from.Open(folder / "from"));
    std::filesystem::remove(folder / "to");
    ASSERT_TRUE(to.CreateNew(folder / "to"));
    const IndexCopyResult r = CopyPageInserting(from, to, inserted, buffer);
    ASSERT_TRUE(to.Close());
    EXPECT_TRUE(r.inserted);
    const std::string out = ReadAll(folder / "to");
    ASSERT_EQ(out.size(), expected.size());
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of 10 MB; the size
    // check before it gives the first hint.
    EXPECT_TRUE(out == expected) << "buffer of " << buffer;
  }
}

const std::size_t kTenMegabytes = 10u << 20;

INSTANTIATE_TEST_SUITE_P(
    TenMegabytes, LongLines,
    ::testing::Values(
        LongLineCase{"Before", EveryByteValue(kTenMegabytes) + "\r\n", "<BODY>\r\n", "</HTML>"},
        LongLineCase{"AsTheBodyLine", "<HTML>\r\n",
                     "<body " + EveryByteValue(kTenMegabytes) + "\r\n", "</HTML>\r\n"},
        LongLineCase{"After", "<HTML>\r\n", "<BODY>\r\n", EveryByteValue(kTenMegabytes)},
        LongLineCase{"NulBytesAfter", "<HTML>\n", "<BODY>\n", std::string(kTenMegabytes, '\0')}),
    [](const auto& info) { return std::string(info.param.name); });

// The tag follows the filler on the same line, so it is not at a line's start. This relies on
// EveryByteValue leaving out CR and LF.
TEST(IndexCopy, ALongLineWithoutTheTagIsCopiedUnchanged) {
  const std::string page = "<HTML>\r\n" + EveryByteValue(kTenMegabytes) + "<BODY>\r\n";
  testing::TempFolder folder{"index"};
  WriteAll(folder / kIndexPageName, page);
  ScriptedMessages messages;
  AddIndexEntry(folder.String(), "75NE07K.jpg", PictureInfo(), messages);
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_TRUE(ReadAll(folder / kIndexPageName) == page);
}

}  // namespace
}  // namespace tovrex
