/*
 * Checks the HTML page that accompanies a picture: its exact text, its file name, its links, and
 * what happens when the name is taken or the folder is missing. Some tests call WritePicturePage
 * on a temporary folder and read the file back, others call the text helpers PicturePageText,
 * PageNameOf and LinkOf directly. No test here puts the picture file itself into the folder, so
 * writing a page does not depend on it. Two tests also call AddIndexEntry, because the page's link
 * back has a target only once the index page exists.
 */
#include "photoindex/picture_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/file_errors.h"
#include "photoindex/index_lines.h"
#include "photoindex/index_page.h"
#include "photoindex/index_test_support.h"
#include "support/planted_names.h"
#include "support/scripted_messages.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

using test::CrLfLines;
using test::Exists;
using test::JoinCrLf;
using test::PictureInfo;
using test::ReadAll;
using test::WriteAll;

TEST(PicturePage, TheTenLinesOfAPictureExactly) {
  testing::TempFolder folder{"index"};
  WritePicturePage(folder.String(), "75NE07K.jpg", PictureInfo());

  const std::vector<std::string> expected = {
      "<HTML>",
      "<HEAD>",
      "<TITLE>97/05/23(14:07:41) </TITLE>",
      "</HEAD>",
      "<BODY TEXT=\"#000000\" LINK=\"#0000ff\" BGCOLOR=\"#ffffff\">",
      "<P>97/05/23(14:07:41) STD   1/60   Flash-OFF    ",
      "<A HREF=\"DSCINDEX.htm\">INDEX</A></P>",
      "<IMG SRC=\"75NE07K.jpg\" WIDTH =640 HEIGHT =480></P>",
      "</BODY>",
      "</HTML>",
  };
  const std::string page = ReadAll(folder / "75NE07K.htm");
  // Comparing the whole file also fixes the CR LF after every line; the checks by line below
  // narrow a failure down to the fixed widths.
  EXPECT_EQ(page, JoinCrLf(expected));
  const std::vector<std::string> lines = CrLfLines(page);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[4].size(), 54u);
  EXPECT_EQ(lines[6].size(), 36u);
  EXPECT_EQ(lines[7].substr(lines[7].size() - 28), " WIDTH =640 HEIGHT =480></P>");
  // The page must be complete under its final name, with no temporary file of the writer left
  // beside it.
  EXPECT_FALSE(Exists(folder / "75NE07K.htm.new"));
}

// On a file system that tells upper from lower case, a link spelled differently from the index
// file's name would lead nowhere, so the link is taken from the page and looked up on disk.
TEST(PicturePage, LinkReachesTheIndexPageWhereCaseCounts) {
  testing::TempFolder folder{"index"};
  WritePicturePage(folder.String(), "75NE07K.jpg", PictureInfo());
  testing::ScriptedMessages messages;
  AddIndexEntry(folder.String(), "75NE07K.jpg", PictureInfo(), messages);
  const std::string line = CrLfLines(ReadAll(folder / "75NE07K.htm"))[6];
  // In <A HREF="DSCINDEX.htm"> the first quote is at 8 and the search from 9 finds the closing one
  // at 21, so 21 - 8 - 1 = 12 characters are cut out.
  const std::string target =
      line.substr(line.find('"') + 1, line.find('"', 9) - line.find('"') - 1);
  EXPECT_TRUE(Exists(folder / target)) << target;
}

// "Flash-ON " carries a blank of its own, which makes it nine characters like "Flash-OFF". With
// the four blanks that end the line, five follow the N; trimming the text would shorten the line
// by one.
TEST(PicturePage, FlashOnKeepsTheBlankOfTheFlashText) {
  const std::string page = PicturePageText(
      "75NE07K.jpg", PictureInfo("97/05/23(14:07:41)", "FIN", "1/1000", "Flash-ON "));
  EXPECT_EQ(CrLfLines(page)[5], "<P>97/05/23(14:07:41) FIN   1/1000 Flash-ON     ");
}

struct PageNameCase {
  std::string picture;
  std::string page;
  // GoogleTest finds this by argument-dependent lookup and prints the picture name for a case
  // instead of the raw bytes of the struct.
  friend void PrintTo(const PageNameCase& c, std::ostream* os) { *os << c.picture; }
};

class PageName : public ::testing::TestWithParam<PageNameCase> {};

TEST_P(PageName, FollowsThePictureName) {
  EXPECT_EQ(PageNameOf(GetParam().picture), GetParam().page);
}

// The expected names fit replacing the last three characters with "htm", whatever they are:
// "75NE07K-12.pmp" keeps "75NE07K-12.". A name shorter than three characters, even an empty one,
// leaves just "htm" and must not fail.
INSTANTIATE_TEST_SUITE_P(Names, PageName,
                         ::testing::Values(PageNameCase{"75NE07K.jpg", "75NE07K.htm"},
                                           PageNameCase{"75NE07K-1.jpg", "75NE07K-1.htm"},
                                           PageNameCase{"75NE07K-12.pmp", "75NE07K-12.htm"},
                                           PageNameCase{"AB", "htm"}, PageNameCase{"", "htm"}));

TEST(PicturePage, APictureWithASuffixGetsAPageWithTheSuffix) {
  testing::TempFolder folder{"index"};
  WritePicturePage(folder.String(), "75NE07K-1.jpg", PictureInfo());
  const std::vector<std::string> lines = CrLfLines(ReadAll(folder / "75NE07K-1.htm"));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[7], "<IMG SRC=\"75NE07K-1.jpg\" WIDTH =640 HEIGHT =480></P>");
  // The suffix has to carry over to the page, or the copy's page would claim the name belonging to
  // the picture without a suffix.
  EXPECT_FALSE(Exists(folder / "75NE07K.htm"));
}

// A picture named into subfolders: its page sits beside it, shows it by its
// name and reaches the index page of the output folder by going up; the
// index entry links to both by their paths, a blank written as %20.
TEST(PicturePage, APageInASubfolderLinksBackToTheIndexByARelativePath) {
  testing::TempFolder folder{"index"};
  std::filesystem::create_directories(folder / "1997/05");
  const std::string picture = "1997/05/1997-05-23 14.07.41.jpg";
  ASSERT_TRUE(WritePicturePage(folder.String(), picture, PictureInfo()));
  const std::vector<std::string> lines =
      CrLfLines(ReadAll(folder / "1997/05/1997-05-23 14.07.41.htm"));
  ASSERT_EQ(lines.size(), 10u);
  // The picture lies two folders down, so the link climbs twice; the image in the next line needs
  // no folder, since it sits beside the page.
  EXPECT_EQ(lines[6], "<A HREF=\"../../DSCINDEX.htm\">INDEX</A></P>");
  EXPECT_EQ(lines[7], "<IMG SRC=\"1997-05-23%2014.07.41.jpg\" WIDTH =640 HEIGHT =480></P>");
  testing::ScriptedMessages messages;
  ASSERT_EQ(AddIndexEntry(folder.String(), picture, PictureInfo(), messages), IndexOutcome::Added);
  const std::string index = ReadAll(folder / "DSCINDEX.htm");
  // Only the link targets are escaped. The name shown as text at the end of the entry keeps its
  // plain blank.
  EXPECT_NE(index.find("<P>97/05/23(14:07:41) STD   1/60   Flash-OFF <A "
                       "HREF=\"1997/05/1997-05-23%2014.07.41.htm\"><IMG "
                       "SRC=\"1997/05/1997-05-23%2014.07.41.jpg\" WIDTH =128 HEIGHT =96> "
                       "1997/05/1997-05-23 14.07.41.jpg</A></P>\r\n"),
            std::string::npos)
      << index;
  // The links lead to the files.
  EXPECT_TRUE(Exists(folder / "1997/05/../../DSCINDEX.htm"));
}

// Letters, digits, "-", "_", "~", "." and the "/" between folders stay as they are. Other
// characters are escaped byte by byte, so the one UTF-8 character of the last case becomes three
// groups. The percent sign is escaped too, otherwise a name holding "%20" would be read back as a
// blank.
TEST(PicturePage, LinksKeepPlainNamesAndEscapeTheRest) {
  EXPECT_EQ(LinkOf("75NE07K-1.jpg"), "75NE07K-1.jpg");
  EXPECT_EQ(LinkOf("1997/05/a_b~c.jpg"), "1997/05/a_b~c.jpg");
  EXPECT_EQ(LinkOf("100% (2) a+b.jpg"), "100%25%20%282%29%20a%2Bb.jpg");
  EXPECT_EQ(LinkOf("\xE5\x86\x99.jpg"), "%E5%86%99.jpg");
}

TEST(PicturePage, AnotherFileOfThePageNameIsNeverReplaced) {
  testing::TempFolder folder{"index"};
  // Far longer than a page, so truncating the file or writing over its start would both show in
  // the comparison below.
  const std::string earlier(5000, 'x');
  WriteAll(folder / "75NE07K.htm", earlier);
  const FileResult r = WritePicturePage(folder.String(), "75NE07K.jpg", PictureInfo());
  EXPECT_EQ(r.failureNumber, FailFileAlreadyOpen);
  EXPECT_EQ(r.path, folder / "75NE07K.htm");
  EXPECT_EQ(ReadAll(folder / "75NE07K.htm"), earlier);
  EXPECT_EQ(testing::NamesIn(folder.String()), std::vector<std::string>{"75NE07K.htm"});
}

// An empty file under the page's name counts as a reservation and gives way to the page, while a
// file with content, as in the test before, makes the write fail.
TEST(PicturePage, TheEmptyClaimOfItsNameIsReplacedByThePage) {
  testing::TempFolder folder{"index"};
  WriteAll(folder / "75NE07K.htm", "");
  ASSERT_TRUE(WritePicturePage(folder.String(), "75NE07K.jpg", PictureInfo("98/01/02(03:04:05)")));
  EXPECT_EQ(ReadAll(folder / "75NE07K.htm"),
            PicturePageText("75NE07K.jpg", PictureInfo("98/01/02(03:04:05)")));
  EXPECT_EQ(testing::NamesIn(folder.String()), std::vector<std::string>{"75NE07K.htm"});
}

// Whatever is planted under the page's name is neither written through nor
// replaced, and the write never waits on it.
class PlantedPageName : public ::testing::TestWithParam<testing::Planted> {};

TEST_P(PlantedPageName, KeepsThePageFromBeingWrittenAndIsLeftAsItIs) {
  testing::TempFolder folder{"index"};
  // The victim lies in a folder of its own, so the list of names at the end holds the planted
  // entry alone and would reveal a leftover temporary file.
  testing::TempFolder elsewhere{"index"};
  const std::string path = folder / "75NE07K.htm";
  ASSERT_TRUE(testing::Plant(GetParam(), path, elsewhere / "victim"));
  const FileResult r = WritePicturePage(folder.String(), "75NE07K.jpg", PictureInfo());
  EXPECT_EQ(r.failureNumber, FailFileAlreadyOpen) << r.detail;
  EXPECT_TRUE(testing::VictimUntouched(GetParam(), elsewhere / "victim"));
  EXPECT_EQ(testing::NamesIn(folder.String()), std::vector<std::string>{"75NE07K.htm"});
}

// The generator gives each case a readable name; GoogleTest accepts only unique names made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PlantedPageName, ::testing::ValuesIn(testing::kPlantedKinds),
                         [](const auto& info) { return testing::PlantedName(info.param); });

TEST(PicturePage, AFolderWithASeparatorAtTheEndIsUsedAsItIs) {
  testing::TempFolder folder{"index"};
  WritePicturePage(folder.String() + "/", "75NE07K.jpg", PictureInfo());
  EXPECT_TRUE(Exists(folder / "75NE07K.htm"));
}

// Without a record the page still has its ten lines: the title is empty and the information line
// is reduced to its blanks.
TEST(PicturePage, AShortInformationTextGivesAShortLineAndNoFault) {
  // A picture whose record never came has an empty information text.
  const std::vector<std::string> lines = CrLfLines(PicturePageText("A.jpg", std::nullopt));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[2], "<TITLE></TITLE>");
  EXPECT_EQ(lines[5], "<P>     ");
}

// The writer reports the missing folder through its result and does not create it. It is given no
// message sink, so telling the user is left to the caller.
TEST(PicturePage, AMissingFolderLeavesNoFileAndShowsNothing) {
  testing::TempFolder folder{"index"};
  const FileResult r = WritePicturePage(folder / "gone", "75NE07K.jpg", PictureInfo());
  EXPECT_EQ(r.failureNumber, FailPathNotFound);
  EXPECT_FALSE(Exists(folder / "gone"));
}

}  // namespace
}  // namespace tovrex
