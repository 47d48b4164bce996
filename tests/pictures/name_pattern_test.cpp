/*
 * Checks how a pattern of % directives becomes the folder and base name of a copied picture.
 * Accepted and refused patterns each have a table of cases, and both go through the same two
 * steps: the pattern is examined for a problem, then used to make a name. Where a pattern is
 * refused, or needs a shot time the picture does not have, the name falls back to the copy time in
 * the output folder itself.
 */
#include "pictures/name_pattern.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tovrex {
namespace {

// A shot on 23 May 1997 at 14:07:41, picture 12 of the camera in cell 7,
// copied at 75NE07K.
NameFacts Shot(std::optional<LocalDateTime> shot = LocalDateTime{1997, 5, 23, 14, 7, 41}) {
  NameFacts facts;
  facts.shot = shot;
  facts.pictureNumber = 12;
  facts.cell = 7;
  facts.copyTime = "75NE07K";
  return facts;
}

// One accepted pattern with the folder and base name expected from it; an empty folder means the
// output folder itself.
struct NameCase {
  // Becomes part of the test's name, so it must be unique in its table and hold only letters,
  // digits and underscores.
  const char* name;
  const char* pattern;
  std::optional<LocalDateTime> shot;
  const char* folder;
  const char* base;
};

// GoogleTest finds this by its argument's type and prints a failing case with it instead of
// dumping the raw bytes.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name << " " << c.pattern; }

class NamePatterns : public ::testing::TestWithParam<NameCase> {};

TEST_P(NamePatterns, GiveTheFolderAndTheName) {
  const NameCase& c = GetParam();
  // The streamed text is evaluated only if the expectation fails, so the optional is not
  // dereferenced when it is empty.
  EXPECT_FALSE(NamePatternProblem(c.pattern).has_value()) << *NamePatternProblem(c.pattern);
  // The case's shot time is passed even when it is empty, so the default time of Shot does not
  // step in.
  const PictureName name = NamePicture(c.pattern, Shot(c.shot));
  EXPECT_EQ(name.folder, c.folder);
  EXPECT_EQ(name.base, c.base);
}

// Month, day, hour, minute and second have one digit each, so a missing leading zero would show.
constexpr LocalDateTime k2005{2005, 1, 2, 3, 4, 5};

// DSC%n-%c with picture 12 and cell 7 gives DSC012-007, both padded to three digits. Without a
// shot time a/b/c/%t keeps its folders, since nothing in it needs that time, but cam/%d loses even
// the plain folder cam.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamePatterns,
    ::testing::Values(
        NameCase{"Default", "%t", LocalDateTime{1997, 5, 23, 14, 7, 41}, "", "75NE07K"},
        NameCase{"DefaultWithoutShotTime", "%t", std::nullopt, "", "75NE07K"},
        NameCase{"FoldersOfTheShotTime", "%Y/%m/%Y%m%d-%H%M%S",
                 LocalDateTime{1997, 5, 23, 14, 7, 41}, "1997/05", "19970523-140741"},
        NameCase{"TwoDigitYear", "%y%m%d", k2005, "", "050102"},
        NameCase{"Preset", kShotTimeNamePattern, k2005, "", "2005-01-02 03.04.05"},
        NameCase{"PresetInFolders", kShotFoldersNamePattern, k2005, "2005/01",
                 "2005-01-02 03.04.05"},
        NameCase{"NumberAndCell", "DSC%n-%c", std::nullopt, "", "DSC012-007"},
        NameCase{"Percent", "100%% %t", std::nullopt, "", "100% 75NE07K"},
        NameCase{"ThreeFolders", "a/b/c/%t", std::nullopt, "a/b/c", "75NE07K"},
        NameCase{"EveryPunctuation", "x -_.,+=@()[]~!", std::nullopt, "", "x -_.,+=@()[]~!"},
        // A picture without a valid shot time: the copy time, in the folder
        // itself, whatever the pattern's folders.
        NameCase{"NoShotTime", "%Y/%m/%Y%m%d-%H%M%S", std::nullopt, "", "75NE07K"},
        NameCase{"NoShotTimeForTheName", "cam/%d", std::nullopt, "", "75NE07K"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

struct BadPattern {
  const char* name;
  std::string pattern;
  const char* says;  // a piece of the problem's text
};

void PrintTo(const BadPattern& c, std::ostream* out) { *out << c.name; }

class UnsafePatterns : public ::testing::TestWithParam<BadPattern> {};

TEST_P(UnsafePatterns, AreRefusedAndNameByTheCopyTime) {
  const BadPattern& c = GetParam();
  // Kept in a variable and asserted first, because the next lines dereference it.
  const std::optional<std::string> problem = NamePatternProblem(c.pattern);
  ASSERT_TRUE(problem.has_value());
  EXPECT_NE(problem->find(c.says), std::string::npos) << *problem;
  // Even when asked, such a pattern never names a file.
  const PictureName name = NamePicture(c.pattern, Shot());
  // Shot() has a valid shot time here, so the fall back to the copy time is due to the pattern
  // alone.
  EXPECT_EQ(name.folder, "");
  EXPECT_EQ(name.base, "75NE07K");
}

// Two cases sit near the length limits. 201 letters are one more than a pattern may have. 190
// letters and %t%t are only 194 characters, but each %t becomes the 7 characters of the copy time,
// which makes a name of 204.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnsafePatterns,
    ::testing::Values(
        BadPattern{"Empty", "", "empty"}, BadPattern{"Absolute", "/tmp/%t", "absolute"},
        BadPattern{"Parent", "../%t", "begins with '.'"},
        BadPattern{"ParentInside", "%Y/../../%t", "begins with '.'"},
        BadPattern{"Hidden", ".%t", "begins with '.'"},
        BadPattern{"HiddenFolder", "%Y/.x/%t", "begins with '.'"},
        BadPattern{"EmptyFolder", "%Y//%t", "empty folder"},
        BadPattern{"EndsInSlash", "%Y/", "ends in '/'"},
        BadPattern{"TooDeep", "a/b/c/d/%t", "more than 3 levels"},
        BadPattern{"Backslash", "a\\b", "'\\'"}, BadPattern{"Colon", "%H:%M", "':'"},
        BadPattern{"Quote", "a\"b", "'\"'"}, BadPattern{"Hash", "a#b", "'#'"},
        BadPattern{"Ampersand", "a&b", "'&'"}, BadPattern{"LineBreak", "a\nb", "0x0A"},
        BadPattern{"NotAscii", "\xE5\x86\x99\xE7\x9C\x9F", "0xE5"},
        BadPattern{"UnknownDirective", "%Q", "unknown directive %Q"},
        BadPattern{"LonePercent", "%t%", "lone '%'"},
        BadPattern{"TooLong", std::string(201, 'a'), "longer than 200"},
        BadPattern{"PartTooLong", std::string(190, 'a') + "%t%t", "names longer than 200"}),
    [](const ::testing::TestParamInfo<BadPattern>& info) { return std::string(info.param.name); });

TEST(NamePattern, TellsWhetherItNeedsTheShotTime) {
  EXPECT_FALSE(UsesShotTime("%t"));
  EXPECT_FALSE(UsesShotTime("%n-%c"));
  // The two percent signs are taken together as one literal '%', so the Y after them is a plain
  // letter and no directive.
  EXPECT_FALSE(UsesShotTime("100%%Y"));
  EXPECT_TRUE(UsesShotTime("x%S"));
  EXPECT_TRUE(UsesShotTime(kShotFoldersNamePattern));
}

TEST(NamePattern, RelativePathsJoinFolderNameAndExtension) {
  EXPECT_EQ((PictureName{"1997/05", "x"}).RelativePath(".jpg"), "1997/05/x.jpg");
  // An empty folder adds no slash; a leading one would make the path absolute.
  EXPECT_EQ((PictureName{"", "75NE07K"}).RelativePath(".pmp"), "75NE07K.pmp");
}

}  // namespace
}  // namespace tovrex
