// The first thing a copy run does in its folder: finish the picture an
// interrupted run named but did not give its page and entry, and remove the
// temporary files of interrupted writes. Each case sets up the folder as a
// run stopped at one step of a picture's unit leaves it.
#include "pictures/folder_recovery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "photoindex/index_lines.h"
#include "photoindex/picture_page.h"
#include "pictures/manifest.h"
#include "pictures/picture_journal.h"
#include "pictures/shot_time.h"
#include "platform/output_file.h"
#include "platform/sha256.h"
#include "support/cells.h"
#include "support/planted_names.h"
#include "support/scripted_messages.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

const std::string kInfo =
    "97/05/23(14:07:41) STD ABCDEFGHIJKLMNOPQRSEDIT:97/05/24(09:00:00)NORMAL   1/60   Flash-OFF "
    "007";
const std::string kPageHead =
    std::string("<HTML>\r\n<HEAD>\r\n<TITLE>Mine</TITLE>\r\n</HEAD>\r\n") + kBodyTagLine + "\r\n";
const std::string kPageRest = "<P>my own notes</P>\r\n</BODY>\r\n</HTML>\r\n";
const PictureRecord kRecord = testing::RecordOf(kInfo);
const std::string kEntry = IndexEntryLine("75NE07K.jpg", kRecord) + "\r\n";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class Recovery : public ::testing::Test {
 protected:
  void SetUp() override { WriteAll(In(kIndexPageName), kPageHead + kPageRest); }

  std::string In(const std::string& name) const { return folder + "/" + name; }

  // A picture named as a download names it, with the empty claim of its
  // page; its journal written (as the download writes it before naming).
  JournalRecord NamePicture() {
    OutputFile picture;
    EXPECT_TRUE(picture.Create(folder, "75NE07K", ".jpg", ".htm"));
    EXPECT_TRUE(picture.Write(Bytes(5000, 0x42)));
    JournalRecord record;
    EXPECT_TRUE(picture.Close([&](const OutputNames& names) {
      record.picture = names.name;
      record.identity = names.identity;
      record.record = kRecord;
      EXPECT_TRUE(WriteJournal(folder, record));
    }));
    return record;
  }

  // A pair of both formats in `sub` (a folder below the output folder, or
  // none), named as a download names it with its page and checksum lines,
  // the journal written just before.
  JournalRecord NamePair(const std::string& sub) {
    const std::string where = sub.empty() ? folder : folder + "/" + sub;
    fs::create_directories(where);
    const std::string prefix = sub.empty() ? "" : sub + "/";
    OutputFile pair;
    EXPECT_TRUE(pair.Create(where, "75NE07K", ".jpg", ".htm", ".pmp"));
    EXPECT_TRUE(pair.Write(Bytes(5000, 0x42)));
    EXPECT_TRUE(pair.WriteSibling(Bytes(5000, 0x43)));
    JournalRecord record;
    EXPECT_TRUE(pair.Close([&](const OutputNames& names) {
      record.picture = prefix + names.name;
      record.identity = names.identity;
      record.digest = Sha256Hex(std::string(5000, 0x42));
      record.sibling = prefix + names.sibling;
      record.siblingIdentity = names.siblingIdentity;
      record.siblingDigest = Sha256Hex(std::string(5000, 0x43));
      record.record = kRecord;
      record.manifest = true;
      EXPECT_TRUE(WriteJournal(folder, record));
    }));
    return record;
  }

  FolderRecovery Recover() { return RecoverOutputFolder(folder, messages); }

  void ExpectOnePictureFinished(const FolderRecovery& r) {
    ASSERT_EQ(r.finished.size(), 1u);
    EXPECT_FALSE(r.finished[0].cell);
    EXPECT_EQ(r.finished[0].file, "75NE07K.jpg");
    EXPECT_EQ(r.finished[0].page, "75NE07K.htm");
    EXPECT_TRUE(r.finished[0].Complete()) << r.finished[0].pageResult.detail;
  }
  // The unit is whole: picture, page and one entry; nothing else is left.
  void ExpectWholeUnit() {
    EXPECT_EQ(ReadAll(In("75NE07K.htm")), PicturePageText("75NE07K.jpg", kRecord));
    EXPECT_EQ(ReadAll(In(kIndexPageName)), kPageHead + kEntry + kPageRest);
    EXPECT_EQ(testing::NamesIn(folder),
              (std::vector<std::string>{"75NE07K.htm", "75NE07K.jpg", kIndexPageName}));
    EXPECT_TRUE(messages.Shown().empty());
  }

  testing::TempFolder temp{"recovery"};
  std::string folder = temp.String();
  testing::ScriptedMessages messages;
};

TEST_F(Recovery, AFolderWithNothingToFinishIsLeftAsItIs) {
  const FolderRecovery r = Recover();
  EXPECT_TRUE(r.finished.empty());
  EXPECT_EQ(r.leftoversRemoved, 0);
  EXPECT_EQ(ReadAll(In(kIndexPageName)), kPageHead + kPageRest);
  EXPECT_EQ(testing::NamesIn(folder), std::vector<std::string>{kIndexPageName});
}

TEST_F(Recovery, StoppedBeforeThePictureWasNamed) {
  // The journal and the page's claim are there, the picture is not.
  JournalRecord record = NamePicture();
  fs::remove(In("75NE07K.jpg"));
  const FolderRecovery r = Recover();
  EXPECT_TRUE(r.finished.empty());
  EXPECT_EQ(testing::NamesIn(folder), std::vector<std::string>{kIndexPageName});
  EXPECT_EQ(ReadAll(In(kIndexPageName)), kPageHead + kPageRest);
}

TEST_F(Recovery, StoppedAfterThePictureWasNamed) {
  NamePicture();
  ExpectOnePictureFinished(Recover());
  ExpectWholeUnit();
}

// The picture a run named before it could give it its time, and the page
// written now, carry the shot time as a finished download's files do.
TEST_F(Recovery, TheFinishedUnitCarriesTheShotTime) {
  NamePicture();
  ExpectOnePictureFinished(Recover());
  const std::optional<std::int64_t> shot = ShotSeconds(kRecord);
  ASSERT_TRUE(shot);
  for (const char* name : {"75NE07K.jpg", "75NE07K.htm"}) {
    FileIdentity file;
    ASSERT_TRUE(IdentityOf(In(name), file)) << name;
    EXPECT_EQ(file.modified, *shot * 1000000000) << name;
  }
}

TEST_F(Recovery, StoppedAfterThePageWasWritten) {
  const JournalRecord record = NamePicture();
  ASSERT_TRUE(WritePicturePage(folder, record.picture, kRecord));
  FileIdentity page;
  ASSERT_TRUE(IdentityOf(In("75NE07K.htm"), page));
  ExpectOnePictureFinished(Recover());
  ExpectWholeUnit();
  FileIdentity after;
  ASSERT_TRUE(IdentityOf(In("75NE07K.htm"), after));
  EXPECT_TRUE(after.SameFile(page)) << "the page is not written again";
}

TEST_F(Recovery, StoppedWhileTheEntryWasBeingAdded) {
  const JournalRecord record = NamePicture();
  ASSERT_TRUE(WritePicturePage(folder, record.picture, kRecord));
  // The page is aside, its new copy half written.
  fs::rename(In(kIndexPageName), In(kIndexOldName));
  WriteAll(In(kIndexNewName), kPageHead + kEntry.substr(0, 20));
  ExpectOnePictureFinished(Recover());
  ExpectWholeUnit();
}

TEST_F(Recovery, StoppedAfterTheEntryWasAdded) {
  const JournalRecord record = NamePicture();
  ASSERT_TRUE(WritePicturePage(folder, record.picture, kRecord));
  // The new page is in place; the old one and the journal are still there.
  WriteAll(In(kIndexOldName), kPageHead + kPageRest);
  WriteAll(In(kIndexPageName), kPageHead + kEntry + kPageRest);
  ExpectOnePictureFinished(Recover());
  ExpectWholeUnit();
}

// A pair in a subfolder named whole: its page, its entry and both checksum
// lines are written by the next run.
TEST_F(Recovery, APairNamedWholeGetsItsPageEntryAndChecksumLines) {
  const JournalRecord record = NamePair("1997/05");
  const FolderRecovery r = Recover();
  ASSERT_EQ(r.finished.size(), 1u);
  EXPECT_EQ(r.finished[0].file, "1997/05/75NE07K.jpg");
  EXPECT_EQ(r.finished[0].cameraFile, "1997/05/75NE07K.pmp");
  EXPECT_TRUE(r.finished[0].Complete());
  EXPECT_EQ(ReadAll(In("1997/05/75NE07K.htm")), PicturePageText("1997/05/75NE07K.jpg", kRecord));
  EXPECT_EQ(ReadAll(In(kIndexPageName)),
            kPageHead + IndexEntryLine("1997/05/75NE07K.jpg", kRecord) + "\r\n" + kPageRest);
  EXPECT_EQ(ReadAll(In(kManifestName)), record.digest + "  1997/05/75NE07K.jpg\n" +
                                            record.siblingDigest + "  1997/05/75NE07K.pmp\n");
  EXPECT_FALSE(fs::exists(In(kJournalName)));
  // Once more: nothing to do, nothing written twice.
  EXPECT_TRUE(Recover().finished.empty());
  EXPECT_EQ(ReadAll(In(kManifestName)), record.digest + "  1997/05/75NE07K.jpg\n" +
                                            record.siblingDigest + "  1997/05/75NE07K.pmp\n");
}

// Stopped after the JPEG file was named and before the camera file was: the
// half of the pair goes again, with its page's claim, and nothing is listed.
TEST_F(Recovery, APairStoppedBetweenItsTwoNamesIsTakenBack) {
  NamePair("1997/05");
  fs::remove(In("1997/05/75NE07K.pmp"));  // never named
  std::ofstream(In("1997/05/notes.txt")) << "mine";
  const FolderRecovery r = Recover();
  EXPECT_TRUE(r.finished.empty());
  EXPECT_EQ(testing::NamesIn(folder + "/1997/05"), std::vector<std::string>{"notes.txt"});
  EXPECT_FALSE(fs::exists(In(kManifestName)));
  EXPECT_FALSE(fs::exists(In(kJournalName)));
  EXPECT_EQ(ReadAll(In(kIndexPageName)), kPageHead + kPageRest);
}

// The JPEG file of the pair replaced by someone else's file since: it is not
// taken back, only the claim of the page goes.
TEST_F(Recovery, AFirstFileReplacedSinceIsNotTakenBack) {
  NamePair("");
  fs::remove(In("75NE07K.pmp"));
  fs::remove(In("75NE07K.jpg"));
  WriteAll(In("75NE07K.jpg"), std::string(5000, 'x'));
  EXPECT_TRUE(Recover().finished.empty());
  EXPECT_EQ(ReadAll(In("75NE07K.jpg")), std::string(5000, 'x'));
  EXPECT_FALSE(fs::exists(In("75NE07K.htm")));
}

// A unit's folder that became a link since is not written through.
TEST_F(Recovery, AUnitWhoseFolderIsNowALinkIsLeftAlone) {
  NamePair("1997");
  testing::VictimFolder elsewhere;
  fs::rename(In("1997"), elsewhere.Path() + "/1997");
  ASSERT_EQ(::symlink((elsewhere.Path() + "/1997").c_str(), In("1997").c_str()), 0);
  EXPECT_TRUE(Recover().finished.empty());
  EXPECT_EQ(testing::NamesIn(elsewhere.Path() + "/1997"),
            (std::vector<std::string>{"75NE07K.htm", "75NE07K.jpg", "75NE07K.pmp"}));
  EXPECT_EQ(ReadAll(elsewhere.Path() + "/1997/75NE07K.htm"), "");
  EXPECT_FALSE(fs::exists(In(kManifestName)));
}

// Temporary files in a folder a unit of the journal names go too.
TEST_F(Recovery, TemporaryFilesInTheFolderOfAUnitAreRemoved) {
  NamePair("1997/05");
  WriteAll(In("1997/05/" + TemporaryNameOf("19970523-140741.jpg")), "half");
  WriteAll(In("1997/05/" + TemporaryNameOf("notes.txt")), "mine");
  const FolderRecovery r = Recover();
  EXPECT_EQ(r.leftoversRemoved, 1);
  const std::vector<std::string> left = testing::NamesIn(folder + "/1997/05");
  ASSERT_EQ(left.size(), 4u);
  EXPECT_TRUE(FinalNameOfTemporary(left[0]) == "notes.txt") << left[0];
}

TEST_F(Recovery, AJournalOfAFileReplacedSinceIsNotFollowed) {
  NamePicture();
  // Another file of that name now: not the picture the journal names.
  fs::remove(In("75NE07K.jpg"));
  WriteAll(In("75NE07K.jpg"), std::string(5000, 'x'));
  const FolderRecovery r = Recover();
  EXPECT_TRUE(r.finished.empty());
  EXPECT_EQ(ReadAll(In(kIndexPageName)), kPageHead + kPageRest);
  EXPECT_EQ(testing::NamesIn(folder), (std::vector<std::string>{"75NE07K.jpg", kIndexPageName}));
}

TEST_F(Recovery, AJournalThatIsNotOneOfOursIsDropped) {
  WriteAll(In(kJournalName), "picture ../../etc/passwd\r\n");
  const FolderRecovery r = Recover();
  EXPECT_TRUE(r.finished.empty());
  EXPECT_EQ(testing::NamesIn(folder), std::vector<std::string>{kIndexPageName});
}

TEST_F(Recovery, APageOfSomeoneElsesIsNeverReplaced) {
  NamePicture();
  WriteAll(In("75NE07K.htm"), "<HTML>not the picture's page</HTML>");
  const FolderRecovery r = Recover();
  ASSERT_EQ(r.finished.size(), 1u);
  EXPECT_FALSE(r.finished[0].pageResult.ok);
  EXPECT_EQ(r.finished[0].entry, IndexOutcome::Added);
  EXPECT_EQ(ReadAll(In("75NE07K.htm")), "<HTML>not the picture's page</HTML>");
}

TEST_F(Recovery, AnEntryThatCannotBeAddedIsShownAndTheJournalClosed) {
  NamePicture();
  fs::remove(In(kIndexPageName));
  ASSERT_EQ(::mkfifo(In(kIndexPageName).c_str(), 0600), 0);
  const FolderRecovery r = Recover();
  ASSERT_EQ(r.finished.size(), 1u);
  EXPECT_TRUE(r.finished[0].pageResult.ok);
  EXPECT_EQ(r.finished[0].entry, IndexOutcome::Failed);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>(kIndexEntryAttempts, "S-HTML ERR (54)"));
  EXPECT_FALSE(fs::exists(In(kJournalName)));
}

TEST_F(Recovery, TemporaryFilesOfInterruptedWritesAreRemovedAndNothingElse) {
  const std::vector<std::string> leftovers = {
      TemporaryNameOf("75NE07K.htm"),
      TemporaryNameOf("75NE07K-12.jpg"),
      TemporaryNameOf("7CVN59U.pmp"),
      TemporaryNameOf(kIndexNewName),
      TemporaryNameOf(kJournalName),
      "75NE07K.htm.new",
      kIndexNewName,
  };
  for (const std::string& name : leftovers) WriteAll(In(name), "half");
  const std::vector<std::string> kept = {
      TemporaryNameOf("TOVREX.INI"),  // the settings' own, written by another program
      TemporaryNameOf("holiday.jpg"),
      "notes.htm.new",
      "75NE07K.jpg",
      "holiday.jpg",
      "75NE07.htm.new",
  };
  for (const std::string& name : kept) WriteAll(In(name), "mine");
  const std::string folderLike = TemporaryNameOf("75NE07L.htm");
  fs::create_directory(In(folderLike));
  const FolderRecovery r = Recover();
  EXPECT_EQ(r.leftoversRemoved, static_cast<int>(leftovers.size()));
  std::vector<std::string> left = kept;
  left.push_back(folderLike);
  left.push_back(kIndexPageName);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(testing::NamesIn(folder), left);
}

TEST_F(Recovery, PlantedJournalNamesNeverHang) {
  for (const testing::Planted planted : testing::kPlantedKinds) {
    SCOPED_TRACE(testing::PlantedName(planted));
    testing::VictimFolder elsewhere;
    fs::remove_all(In(kJournalName));
    ASSERT_TRUE(testing::Plant(planted, In(kJournalName), elsewhere.Victim()));
    const FolderRecovery r = Recover();
    EXPECT_TRUE(r.finished.empty());
    EXPECT_EQ(ReadAll(In(kIndexPageName)), kPageHead + kPageRest);
    EXPECT_TRUE(testing::VictimUntouched(planted, elsewhere.Victim()));
  }
}

TEST_F(Recovery, AMissingFolderGivesNothing) {
  const FolderRecovery r = RecoverOutputFolder(folder + "/gone", messages);
  EXPECT_TRUE(r.finished.empty());
  EXPECT_EQ(r.leftoversRemoved, 0);
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_FALSE(fs::exists(folder + "/gone"));
}

}  // namespace
}  // namespace tovrex
