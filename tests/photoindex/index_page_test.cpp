#include "photoindex/index_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "photoindex/index_lines.h"
#include "photoindex/index_test_support.h"
#include "photoindex/index_update.h"
#include "platform/file_safety.h"
#include "support/planted_names.h"
#include "support/scripted_messages.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

using test::CrLfLines;
using test::Exists;
using test::JoinCrLf;
using test::PictureInfo;
using test::ReadAll;
using test::WriteAll;
using testing::ScriptedMessages;

const std::string kBody = "<BODY TEXT=\"#000000\" LINK=\"#0000ff\" BGCOLOR=\"#ffffff\">";
const std::vector<std::string> kHead = {"<HTML>", "<HEAD>",
                                        "<TITLE>SONY DSC-F1 PHOTO-INDEX</TITLE>", "</HEAD>", kBody};

std::vector<std::string> Concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(IndexLines, TheEntryOfAPicture) {
  EXPECT_EQ(IndexEntryLine("75NE07K.jpg", PictureInfo()),
            "<P>97/05/23(14:07:41) STD   1/60   Flash-OFF <A HREF=\"75NE07K.htm\">"
            "<IMG SRC=\"75NE07K.jpg\" WIDTH =128 HEIGHT =96> 75NE07K.jpg</A></P>");
  EXPECT_EQ(IndexEntryLine("75NE07K-1.jpg", PictureInfo()),
            "<P>97/05/23(14:07:41) STD   1/60   Flash-OFF <A HREF=\"75NE07K-1.htm\">"
            "<IMG SRC=\"75NE07K-1.jpg\" WIDTH =128 HEIGHT =96> 75NE07K-1.jpg</A></P>");
}

TEST(IndexLines, TheSeparatorCarriesTheDateAndTimeOfTheRun) {
  EXPECT_EQ(IndexSeparatorLine({1997, 3, 1, 14, 5, 9}),
            "<P ALIGN=\"CENTER\"><HR></P><!-- Copy Date=1997-03-01 14:05:09-->");
  EXPECT_EQ(std::string("<P ALIGN=\"CENTER\"><HR></P><!-- Copy Date=").size(), 41u);
}

class IndexPage : public ::testing::Test {
 protected:
  void Entry(const std::string& picture, const PictureRecord& info = PictureInfo()) {
    AddIndexEntry(folder.String(), picture, info, messages);
  }
  void Separator(LocalDateTime moment) {
    clock.SetDateTime(moment);
    AddIndexSeparator(folder.String(), clock, messages);
  }
  std::string Page() const { return ReadAll(folder / kIndexPageName); }
  void ExpectNoLeftovers() const {
    EXPECT_FALSE(Exists(folder / kIndexOldName));
    EXPECT_FALSE(Exists(folder / kIndexNewName));
  }

  testing::TempFolder folder{"index"};
  ScriptedMessages messages;
  testing::ManualClock clock = test::ClockAt({1997, 3, 1, 14, 5, 9});
};

const std::string kFirst = IndexEntryLine("75NE07K.jpg", PictureInfo());
const std::string kRun1 = "<P ALIGN=\"CENTER\"><HR></P><!-- Copy Date=1997-03-01 14:05:09-->";

TEST_F(IndexPage, AnEmptyFolderGetsANewPageWithTheEntryThenTheSeparator) {
  Entry("75NE07K.jpg");
  EXPECT_EQ(Page(), JoinCrLf(Concat({kHead, {kFirst, "</BODY>", "</HTML>"}})));
  ExpectNoLeftovers();

  Separator({1997, 3, 1, 14, 5, 9});
  EXPECT_EQ(Page(), JoinCrLf(Concat({kHead, {"", kRun1, kFirst, "</BODY>", "</HTML>"}})));
  EXPECT_EQ(CrLfLines(Page()).size(), 10u);
  ExpectNoLeftovers();
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(IndexPage, ASecondRunStandsAboveTheFirstNewestFirst) {
  Entry("75NE07K.jpg");
  Separator({1997, 3, 1, 14, 5, 9});
  const std::string b = IndexEntryLine("7620A3B.jpg", PictureInfo("97/06/01(10:00:00)"));
  const std::string c = IndexEntryLine("7620A3C.jpg", PictureInfo("97/06/01(10:00:30)", "FIN"));
  Entry("7620A3B.jpg", PictureInfo("97/06/01(10:00:00)"));
  Entry("7620A3C.jpg", PictureInfo("97/06/01(10:00:30)", "FIN"));
  Separator({1997, 6, 2, 8, 0, 1});
  const std::string run2 = "<P ALIGN=\"CENTER\"><HR></P><!-- Copy Date=1997-06-02 08:00:01-->";
  EXPECT_EQ(Page(),
            JoinCrLf(Concat({kHead, {"", run2, c, b, "", kRun1, kFirst, "</BODY>", "</HTML>"}})));
  ExpectNoLeftovers();
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(IndexPage, ARunThatSavedNothingStillAddsItsSeparator) {
  Separator({1997, 3, 1, 14, 5, 9});
  EXPECT_EQ(Page(), JoinCrLf(Concat({kHead, {kRun1, "</BODY>", "</HTML>"}})));

  Separator({1997, 3, 2, 9, 0, 0});
  const std::string run2 = "<P ALIGN=\"CENTER\"><HR></P><!-- Copy Date=1997-03-02 09:00:00-->";
  EXPECT_EQ(Page(), JoinCrLf(Concat({kHead, {"", run2, kRun1, "</BODY>", "</HTML>"}})));
  ExpectNoLeftovers();
}

TEST_F(IndexPage, ALowerCaseBodyTagTakesTheInsertions) {
  const std::string head =
      "<html>\r\n<head><title>My trip</title></head>\r\n<body bgcolor=white>\r\n";
  const std::string tail = "<p>Photos of 1997</p>\r\n</body>\r\n</html>\r\n";
  WriteAll(folder / kIndexPageName, head + tail);
  Entry("75NE07K.jpg");
  Separator({1997, 3, 1, 14, 5, 9});
  EXPECT_EQ(Page(), head + "\r\n" + kRun1 + "\r\n" + kFirst + "\r\n" + tail);
  ExpectNoLeftovers();
}

TEST_F(IndexPage, AnIndentedBodyTagTakesNothingAndShowsNothing) {
  const std::string page = "<HTML>\r\n  <BODY>\r\n<P>mine</P>\r\n</BODY>\r\n</HTML>\r\n";
  WriteAll(folder / kIndexPageName, page);
  FileIdentity before;
  ASSERT_TRUE(IdentityOf(folder / kIndexPageName, before));
  EXPECT_EQ(AddIndexEntry(folder.String(), "75NE07K.jpg", PictureInfo(), messages),
            IndexOutcome::NoBodyLine);
  EXPECT_EQ(AddIndexSeparator(folder.String(), clock, messages), IndexOutcome::NoBodyLine);
  EXPECT_EQ(Page(), page);
  // The page was not even rewritten: it is the very same file.
  FileIdentity after;
  ASSERT_TRUE(IdentityOf(folder / kIndexPageName, after));
  EXPECT_TRUE(after.SameFile(before));
  EXPECT_TRUE(messages.Shown().empty());
  ExpectNoLeftovers();
}

TEST_F(IndexPage, EveryUpdateThatPlacesItsLinesSaysSo) {
  EXPECT_EQ(AddIndexEntry(folder.String(), "75NE07K.jpg", PictureInfo(), messages),
            IndexOutcome::Added);
  EXPECT_EQ(AddIndexEntry(folder.String(), "75NE07L.jpg", PictureInfo(), messages),
            IndexOutcome::Added);
  EXPECT_EQ(AddIndexSeparator(folder.String(), clock, messages), IndexOutcome::Added);
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(IndexPage, HandWrittenTextAndOtherEncodingsAreCarriedOverUnchanged) {
  // A title of the user's own, Shift-JIS and UTF-8 text, a NUL byte, LF-only
  // lines and a last line without a line break.
  const std::string head =
      std::string("<HTML>\r\n<HEAD><TITLE>\x93\xfa\x96\x7b\x82\xcc\x97\xb7</TITLE>") +
      "</HEAD>\r\n" + kBody + "\r\n";
  const std::string tail = std::string("<P>Kyoto \xe4\xba\xac\xe9\x83\xbd, spring</P>\n") +
                           std::string("<!-- \0 -->\r\n", 12) + kFirst + "\r\n</BODY>\r\n</HTML>";
  WriteAll(folder / kIndexPageName, head + tail);
  Entry("7620A3B.jpg", PictureInfo("97/06/01(10:00:00)"));
  EXPECT_EQ(Page(), head + IndexEntryLine("7620A3B.jpg", PictureInfo("97/06/01(10:00:00)")) +
                        "\r\n" + tail);
  ExpectNoLeftovers();
}

// What an interrupted update may leave, and the page the next update starts from.
struct LeftoverCase {
  const char* name;
  const char* page;           // DSCINDEX.htm, or nullptr
  const char* old;            // DSCINDEX.old, or nullptr
  const char* fresh;          // DSCINDEX.new, or nullptr
  const char* expectedStart;  // the page the update adds to; nullptr: a new page
  friend void PrintTo(const LeftoverCase& c, std::ostream* os) { *os << c.name; }
};

const char* const kOldPage = "<HTML>\r\n<BODY>\r\n<P>old</P>\r\n</HTML>\r\n";
const char* const kNewerPage = "<HTML>\r\n<BODY>\r\n<P>newer</P>\r\n<P>old</P>\r\n</HTML>\r\n";
const char* const kHalfPage = "<HTML>\r\n<BODY>\r\n<P>ne";

class Leftovers : public ::testing::TestWithParam<LeftoverCase> {};

void Put(const testing::TempFolder& folder, const char* name, const char* bytes) {
  if (bytes) WriteAll(folder / name, bytes);
}

std::string WithBelowBody(const std::string& page, const std::string& lines) {
  const std::string tag = "<BODY>\r\n";
  const std::size_t at = page.find(tag) + tag.size();
  return page.substr(0, at) + lines + page.substr(at);
}

TEST_P(Leftovers, NeverMakeTheNextEntryFailNorLoseThePage) {
  const LeftoverCase& c = GetParam();
  testing::TempFolder folder{"index"};
  Put(folder, kIndexPageName, c.page);
  Put(folder, kIndexOldName, c.old);
  Put(folder, kIndexNewName, c.fresh);
  ScriptedMessages messages;
  AddIndexEntry(folder.String(), "75NE07K.jpg", PictureInfo(), messages);
  EXPECT_TRUE(messages.Shown().empty());
  const std::string expected = c.expectedStart
                                   ? WithBelowBody(c.expectedStart, kFirst + "\r\n")
                                   : JoinCrLf(Concat({kHead, {kFirst, "</BODY>", "</HTML>"}}));
  EXPECT_EQ(ReadAll(folder / kIndexPageName), expected);
  EXPECT_FALSE(Exists(folder / kIndexOldName));
  EXPECT_FALSE(Exists(folder / kIndexNewName));
}

TEST_P(Leftovers, NeverMakeTheNextSeparatorFailNorLoseThePage) {
  const LeftoverCase& c = GetParam();
  testing::TempFolder folder{"index"};
  Put(folder, kIndexPageName, c.page);
  Put(folder, kIndexOldName, c.old);
  Put(folder, kIndexNewName, c.fresh);
  ScriptedMessages messages;
  auto clock = test::ClockAt({1997, 3, 1, 14, 5, 9});
  AddIndexSeparator(folder.String(), clock, messages);
  EXPECT_TRUE(messages.Shown().empty());
  const std::string expected = c.expectedStart
                                   ? WithBelowBody(c.expectedStart, "\r\n" + kRun1 + "\r\n")
                                   : JoinCrLf(Concat({kHead, {kRun1, "</BODY>", "</HTML>"}}));
  EXPECT_EQ(ReadAll(folder / kIndexPageName), expected);
  EXPECT_FALSE(Exists(folder / kIndexOldName));
  EXPECT_FALSE(Exists(folder / kIndexNewName));
}

INSTANTIATE_TEST_SUITE_P(
    States, Leftovers,
    ::testing::Values(
        // Stopped while the new page was being written: the old one comes back.
        LeftoverCase{"OldOnly", nullptr, kOldPage, nullptr, kOldPage},
        LeftoverCase{"OldAndHalfNew", nullptr, kOldPage, kHalfPage, kOldPage},
        LeftoverCase{"OldAndWholeNew", nullptr, kOldPage, kNewerPage, kOldPage},
        // Stopped after the new page was in place: the page is the newer one.
        LeftoverCase{"PageAndOld", kNewerPage, kOldPage, nullptr, kNewerPage},
        LeftoverCase{"PageAndHalfNew", kOldPage, nullptr, kHalfPage, kOldPage},
        LeftoverCase{"AllThree", kNewerPage, kOldPage, kHalfPage, kNewerPage},
        // The very first update stopped: there was no page to keep.
        LeftoverCase{"HalfNewOnly", nullptr, nullptr, kHalfPage, nullptr},
        LeftoverCase{"Nothing", nullptr, nullptr, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IndexPageMessages, AMissingFolderShowsTheMessageAThirdTimeAndNoMore) {
  testing::TempFolder folder{"index"};
  ScriptedMessages messages;
  EXPECT_EQ(AddIndexEntry(folder / "gone", "75NE07K.jpg", PictureInfo(), messages),
            IndexOutcome::Failed);
  ASSERT_EQ(messages.Shown().size(), static_cast<std::size_t>(kIndexEntryAttempts));
  for (const MessageRequest& m : messages.Shown()) {
    EXPECT_EQ(m.text, "S-HTML ERR (76)");
    EXPECT_EQ(m.title, "TOVREX");
    EXPECT_EQ(m.icon, MessageIcon::Stop);
    EXPECT_EQ(m.buttons, MessageButtons::Ok);
  }
  EXPECT_FALSE(Exists(folder / "gone"));
}

TEST(IndexPageMessages, AMissingFolderShowsTheSeparatorMessageOnce) {
  testing::TempFolder folder{"index"};
  ScriptedMessages messages;
  auto clock = test::ClockAt({1997, 3, 1, 14, 5, 9});
  EXPECT_EQ(AddIndexSeparator(folder / "gone", clock, messages), IndexOutcome::Failed);
  ASSERT_EQ(messages.Texts(), std::vector<std::string>{"Separate ERR (76)"});
  EXPECT_EQ(messages.Shown()[0].title, "TOVREX");
  EXPECT_EQ(messages.Shown()[0].icon, MessageIcon::Stop);
}

// An interrupted update's page at DSCINDEX.old with a link to nothing put
// under DSCINDEX.htm: the link is no page, so the page comes back; it is
// never taken for the previous page and thrown away.
TEST(IndexPageBesideALink, ALinkToNothingDoesNotHideTheInterruptedPage) {
  testing::TempFolder folder{"index"};
  testing::VictimFolder elsewhere;
  WriteAll(folder / kIndexOldName, kOldPage);
  ASSERT_TRUE(
      testing::Plant(testing::Planted::LinkToNothing, folder / kIndexPageName, elsewhere.Victim()));
  EXPECT_EQ(RemoveIndexLeftovers(folder.String()), 0);
  ScriptedMessages messages;
  EXPECT_EQ(AddIndexEntry(folder.String(), "75NE07K.jpg", PictureInfo(), messages),
            IndexOutcome::Added);
  EXPECT_EQ(ReadAll(folder / kIndexPageName), WithBelowBody(kOldPage, kFirst + "\r\n"));
  EXPECT_EQ(testing::NamesIn(folder.String()), std::vector<std::string>{kIndexPageName});
  EXPECT_TRUE(testing::VictimUntouched(testing::Planted::LinkToNothing, elsewhere.Victim()));
}

TEST(IndexPageBesideALink, OnlyAPageOfItsOwnMakesThePreviousOneNeedless) {
  testing::TempFolder folder{"index"};
  testing::VictimFolder elsewhere;
  WriteAll(folder / kIndexOldName, kOldPage);
  ASSERT_TRUE(
      testing::Plant(testing::Planted::LinkToFile, folder / kIndexPageName, elsewhere.Victim()));
  EXPECT_EQ(RemoveIndexLeftovers(folder.String()), 0);
  EXPECT_EQ(ReadAll(folder / kIndexOldName), kOldPage);
  fs::remove(folder / kIndexPageName);
  WriteAll(folder / kIndexPageName, kNewerPage);
  WriteAll(folder / kIndexNewName, kHalfPage);
  EXPECT_EQ(RemoveIndexLeftovers(folder.String()), 2);
  EXPECT_EQ(testing::NamesIn(folder.String()), std::vector<std::string>{kIndexPageName});
}

// Something planted under one of the three names of the index page: a link
// to a file outside the folder is never read (the update is refused) nor
// written through, the others are
// "bad file mode" (54) where the page must be read, and replaced where only
// the name is taken; nothing hangs.
struct PlantedIndexCase {
  const char* name;  // which of the three names
  testing::Planted planted;
  friend void PrintTo(const PlantedIndexCase& c, std::ostream* os) {
    *os << c.name << " " << testing::PlantedName(c.planted);
  }
};

std::vector<PlantedIndexCase> AllPlantedIndexCases() {
  std::vector<PlantedIndexCase> cases;
  for (const char* name : {kIndexPageName, kIndexOldName, kIndexNewName}) {
    for (const testing::Planted planted : testing::kPlantedKinds) cases.push_back({name, planted});
  }
  return cases;
}

class PlantedIndexName : public ::testing::TestWithParam<PlantedIndexCase> {};

TEST_P(PlantedIndexName, IsNeverWrittenThroughNorWaitedFor) {
  using testing::Planted;
  const PlantedIndexCase& c = GetParam();
  testing::TempFolder folder{"index"};
  testing::TempFolder elsewhere{"index"};
  const std::string victim = elsewhere / "victim";
  const bool atPage = std::string(c.name) == kIndexPageName;
  if (!atPage) WriteAll(folder / kIndexPageName, kOldPage);
  ASSERT_TRUE(testing::Plant(c.planted, folder / c.name, victim));
  // A link in place of the page leads to a page of someone else's.
  if (atPage && c.planted == Planted::LinkToFile) WriteAll(victim, kOldPage);
  FileIdentity planted;
  ASSERT_TRUE(IdentityOf(folder / c.name, planted));

  ScriptedMessages messages;
  const IndexOutcome outcome =
      AddIndexEntry(folder.String(), "75NE07K.jpg", PictureInfo(), messages);

  // What cannot be a page where a page is read, and a folder where a new
  // file is renamed, fail the update; the rest is read or replaced.
  const bool unreadable = c.planted == Planted::LinkToDevice || c.planted == Planted::Fifo ||
                          c.planted == Planted::Folder;
  const bool fails = atPage ? unreadable : c.planted == Planted::Folder;
  const bool refused = atPage && c.planted == Planted::LinkToFile;
  if (refused) {
    EXPECT_EQ(outcome, IndexOutcome::Refused);
    EXPECT_TRUE(messages.Shown().empty());
    FileIdentity still;
    ASSERT_TRUE(IdentityOf(folder / c.name, still)) << "the planted name is left as it was";
    EXPECT_TRUE(still.SameFile(planted));
    EXPECT_FALSE(Exists(folder / kIndexOldName));
    EXPECT_FALSE(Exists(folder / kIndexNewName));
  } else if (fails) {
    EXPECT_EQ(outcome, IndexOutcome::Failed);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>(kIndexEntryAttempts, "S-HTML ERR (54)"));
    FileIdentity still;
    ASSERT_TRUE(IdentityOf(folder / c.name, still)) << "the planted name is left as it was";
    EXPECT_TRUE(still.SameFile(planted));
    if (!atPage) {
      EXPECT_EQ(ReadAll(folder / kIndexPageName), kOldPage);
    }
  } else {
    EXPECT_EQ(outcome, IndexOutcome::Added);
    EXPECT_TRUE(messages.Shown().empty()) << messages.Shown().front().text;
    EXPECT_TRUE(testing::IsRegularFile(folder / kIndexPageName));
    const bool fromOld = !atPage;
    EXPECT_EQ(ReadAll(folder / kIndexPageName),
              fromOld ? WithBelowBody(kOldPage, kFirst + "\r\n")
                      : JoinCrLf(Concat({kHead, {kFirst, "</BODY>", "</HTML>"}})));
    EXPECT_FALSE(Exists(folder / kIndexOldName));
    EXPECT_FALSE(Exists(folder / kIndexNewName));
  }
  if (atPage && c.planted == Planted::LinkToFile) {
    EXPECT_EQ(ReadAll(victim), kOldPage);
  } else {
    EXPECT_TRUE(testing::VictimUntouched(c.planted, victim));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedIndexName, ::testing::ValuesIn(AllPlantedIndexCases()),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           name[name.find('.')] = '_';
                           return name + "_" + testing::PlantedName(info.param.planted);
                         });

}  // namespace
}  // namespace tovrex
