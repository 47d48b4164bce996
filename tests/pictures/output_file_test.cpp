#include "platform/output_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/bytes.h"
#include "common/file_errors.h"
#include "support/planted_names.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

// Every test runs both ways a file is written: without a name until Close
// (this system), and under a temporary name (systems without such files).
enum class Way { Unnamed, TemporaryName };
void PrintTo(Way way, std::ostream* os) {
  *os << (way == Way::Unnamed ? "unnamed until Close" : "under a temporary name");
}

class OutputFileTest : public ::testing::TestWithParam<Way> {
 protected:
  // A new output file of the test's way.
  OutputFile& New() {
    files_.push_back(std::make_unique<OutputFile>());
    if (GetParam() == Way::TemporaryName) files_.back()->UseTemporaryNames();
    return *files_.back();
  }
  void Plant(const std::string& name, const std::string& contents) {
    std::ofstream(folder_ / name, std::ios::binary) << contents;
  }
  std::string Contents(const std::string& name) {
    std::ifstream in(folder_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Names() const { return testing::NamesIn(folder_.string()); }

  testing::TempFolder temp_{"output"};
  fs::path folder_ = temp_.Path();
  std::vector<std::unique_ptr<OutputFile>> files_;
};

TEST_P(OutputFileTest, TakenNamesGetTheFirstFreeSuffix) {
  Plant("75NE07K.jpg", "earlier picture");
  Plant("75NE07K-1.jpg", "another earlier picture");
  Plant("75NE07K-3.jpg", "a later one");
  OutputFile& f = New();
  ASSERT_TRUE(f.Create(folder_.string(), "75NE07K", ".jpg"));
  EXPECT_EQ(f.Name(), "75NE07K-2.jpg");
  const Bytes data{1, 2, 3};
  ASSERT_TRUE(f.Write(data));
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(Contents("75NE07K.jpg"), "earlier picture");
  EXPECT_EQ(Contents("75NE07K-1.jpg"), "another earlier picture");
  EXPECT_EQ(Contents("75NE07K-2.jpg"), std::string("\x01\x02\x03"));
  EXPECT_EQ(Contents("75NE07K-3.jpg"), "a later one");
  EXPECT_EQ(Names().size(), 4u) << "nothing else is left";
}

TEST_P(OutputFileTest, FreeNameIsUsedAsItStands) {
  OutputFile& f = New();
  ASSERT_TRUE(f.Create(folder_.string() + "/", "0110000", ".pmp"));
  EXPECT_EQ(f.Name(), "0110000.pmp");
  EXPECT_EQ(f.Path(), (folder_ / "0110000.pmp").string());
}

TEST_P(OutputFileTest, NothingIsSeenUnderTheNameBeforeClose) {
  OutputFile& f = New();
  ASSERT_TRUE(f.Create(folder_.string(), "0110000", ".jpg", ".htm"));
  ASSERT_TRUE(f.Write(Bytes(5000, 0x55)));
  EXPECT_FALSE(fs::exists(folder_ / "0110000.jpg"));
  EXPECT_FALSE(fs::exists(folder_ / "0110000.htm"));
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(Names(), (std::vector<std::string>{"0110000.htm", "0110000.jpg"}));
}

TEST_P(OutputFileTest, DiscardDeletesOnlyItsOwnFile) {
  OutputFile& f = New();
  ASSERT_TRUE(f.Create(folder_.string(), "7CVN59U", ".jpg"));
  ASSERT_TRUE(f.Close());
  f.Discard();
  EXPECT_FALSE(fs::exists(folder_ / "7CVN59U.jpg"));
  // Someone else's file of the same name, made after the discard, stays.
  Plant("7CVN59U.jpg", "theirs");
  f.Discard();
  EXPECT_EQ(Contents("7CVN59U.jpg"), "theirs");
}

TEST_P(OutputFileTest, UnfinishedFileIsDeletedWithItsObject) {
  {
    OutputFile& f = New();
    ASSERT_TRUE(f.Create(folder_.string(), "0110000", ".jpg", ".htm"));
    ASSERT_TRUE(f.Write(Bytes(100, 0x55)));
    files_.clear();
  }
  EXPECT_TRUE(Names().empty());
}

TEST_P(OutputFileTest, MissingFolderIsPathNotFound) {
  OutputFile& f = New();
  const FileResult r = f.Create((folder_ / "missing").string(), "0110000", ".jpg");
  EXPECT_FALSE(r);
  EXPECT_EQ(r.failureNumber, FailPathNotFound);
  EXPECT_EQ(r.path, (folder_ / "missing").string());
}

TEST_P(OutputFileTest, AStemIsFreeOnlyWhenBothNamesAre) {
  Plant("75NE07K.htm", "a page of another picture");
  Plant("75NE07K-1.jpg", "a picture without a page");
  OutputFile& f = New();
  ASSERT_TRUE(f.Create(folder_.string(), "75NE07K", ".jpg", ".htm"));
  EXPECT_EQ(f.Name(), "75NE07K-2.jpg");
  EXPECT_EQ(f.CompanionName(), "75NE07K-2.htm");
  ASSERT_TRUE(f.Write(Bytes(3, 0x41)));
  std::vector<OutputNames> told;
  ASSERT_TRUE(f.Close([&](const OutputNames& names) { told.push_back(names); }));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].name, "75NE07K-2.jpg");
  EXPECT_EQ(told[0].companion, "75NE07K-2.htm");
  EXPECT_EQ(told[0].identity.size, 3);
  FileIdentity named;
  ASSERT_TRUE(IdentityOf(f.Path(), named));
  EXPECT_TRUE(named.SameFile(told[0].identity)) << "the file told is the file named";
  // The companion's name is claimed by an empty file; the others are kept.
  EXPECT_TRUE(testing::IsRegularFile(f.CompanionPath()));
  EXPECT_EQ(Contents("75NE07K-2.htm"), "");
  EXPECT_EQ(Contents("75NE07K.htm"), "a page of another picture");
  EXPECT_EQ(Contents("75NE07K-1.jpg"), "a picture without a page");
  EXPECT_FALSE(fs::exists(folder_ / "75NE07K.jpg"));
  EXPECT_FALSE(fs::exists(folder_ / "75NE07K-1.htm"));
}

TEST_P(OutputFileTest, ANameTakenJustBeforeTheLinkGoesToTheNextStemAndDropsItsClaim) {
  OutputFile& f = New();
  ASSERT_TRUE(f.Create(folder_.string(), "75NE07K", ".jpg", ".htm"));
  ASSERT_TRUE(f.Write(Bytes(3, 0x41)));
  std::vector<std::string> told;
  ASSERT_TRUE(f.Close([&](const OutputNames& names) {
    told.push_back(names.name);
    // Another program takes the picture's name after the look.
    if (told.size() == 1) Plant("75NE07K.jpg", "theirs");
  }));
  EXPECT_EQ(told, (std::vector<std::string>{"75NE07K.jpg", "75NE07K-1.jpg"}));
  EXPECT_EQ(f.Name(), "75NE07K-1.jpg");
  EXPECT_EQ(Contents("75NE07K.jpg"), "theirs");
  EXPECT_EQ(Names(), (std::vector<std::string>{"75NE07K-1.htm", "75NE07K-1.jpg", "75NE07K.jpg"}));
}

// A sibling (the camera file beside the JPEG) shares the stem: it is free
// only when all three names are, and the sibling is named right after the
// file, with the bytes written to it.
TEST_P(OutputFileTest, ASiblingSharesTheStemAndIsNamedAfterTheFile) {
  Plant("75NE07K.pmp", "an earlier camera file");
  OutputFile& f = New();
  ASSERT_TRUE(f.Create(folder_.string(), "75NE07K", ".jpg", ".htm", ".pmp"));
  EXPECT_EQ(f.Name(), "75NE07K-1.jpg");
  EXPECT_EQ(f.SiblingName(), "75NE07K-1.pmp");
  ASSERT_TRUE(f.Write(Bytes(3, 0x41)));
  ASSERT_TRUE(f.WriteSibling(Bytes(4, 0x42)));
  ASSERT_TRUE(f.SetTimes(864000000));
  std::vector<OutputNames> told;
  ASSERT_TRUE(f.Close([&](const OutputNames& names) {
    told.push_back(names);
    EXPECT_FALSE(fs::exists(folder_ / "75NE07K-1.jpg")) << "nothing named before the hook";
  }));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].sibling, "75NE07K-1.pmp");
  EXPECT_EQ(told[0].siblingIdentity.size, 4);
  FileIdentity sibling;
  ASSERT_TRUE(IdentityOf(f.SiblingPath(), sibling));
  EXPECT_TRUE(sibling.SameFile(told[0].siblingIdentity));
  EXPECT_EQ(Contents("75NE07K-1.jpg"), "AAA");
  EXPECT_EQ(Contents("75NE07K-1.pmp"), "BBBB");
  EXPECT_EQ(fs::last_write_time(folder_ / "75NE07K-1.pmp"),
            fs::last_write_time(folder_ / "75NE07K-1.jpg"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"75NE07K-1.htm", "75NE07K-1.jpg", "75NE07K-1.pmp",
                                               "75NE07K.pmp"}));
  // Discard takes both back.
  f.Discard();
  EXPECT_EQ(Names(), std::vector<std::string>{"75NE07K.pmp"});
}

// Every file of the unit is on the disk before its name is: the files are
// flushed before the hook that comes just before the naming (a crash after
// the naming never leaves a named file with its bytes still in memory).
TEST_P(OutputFileTest, TheFilesAreFlushedBeforeTheyAreNamed) {
  OutputFile& f = New();
  ASSERT_TRUE(f.Create(folder_.string(), "75NE07K", ".jpg", ".htm", ".pmp"));
  ASSERT_TRUE(f.Write(Bytes(3, 0x41)));
  ASSERT_TRUE(f.WriteSibling(Bytes(4, 0x42)));
  const std::uint64_t before = FilesFlushed();
  std::uint64_t atNaming = 0;
  ASSERT_TRUE(f.Close([&](const OutputNames&) { atNaming = FilesFlushed(); }));
  EXPECT_GE(atNaming, before + 2) << "the file and its sibling";
}

// Should the sibling's name be taken between the look and its naming, the
// file it was to go with leaves that stem whole and both go to the next.
TEST_P(OutputFileTest, ASiblingNameTakenAtTheLastMomentMovesThePairOn) {
  OutputFile& f = New();
  ASSERT_TRUE(f.Create(folder_.string(), "75NE07K", ".jpg", ".htm", ".pmp"));
  ASSERT_TRUE(f.Write(Bytes(3, 0x41)));
  ASSERT_TRUE(f.WriteSibling(Bytes(4, 0x42)));
  int calls = 0;
  ASSERT_TRUE(f.Close([&](const OutputNames&) {
    if (++calls == 1) Plant("75NE07K.pmp", "theirs");
  }));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(f.Name(), "75NE07K-1.jpg");
  EXPECT_EQ(Contents("75NE07K-1.jpg"), "AAA");
  EXPECT_EQ(Contents("75NE07K-1.pmp"), "BBBB");
  EXPECT_EQ(Contents("75NE07K.pmp"), "theirs");
  EXPECT_EQ(Names(), (std::vector<std::string>{"75NE07K-1.htm", "75NE07K-1.jpg", "75NE07K-1.pmp",
                                               "75NE07K.pmp"}));
}

TEST_P(OutputFileTest, DiscardTakesTheEmptyClaimButNeverAWrittenPage) {
  OutputFile& f = New();
  ASSERT_TRUE(f.Create(folder_.string(), "75NE07K", ".jpg", ".htm"));
  ASSERT_TRUE(f.Close());
  f.Discard();
  EXPECT_TRUE(Names().empty());

  OutputFile& g = New();
  ASSERT_TRUE(g.Create(folder_.string(), "75NE07K", ".jpg", ".htm"));
  ASSERT_TRUE(g.Close());
  // The page's writer puts the page in place of the claim.
  const std::string page = (folder_ / "page").string();
  Plant("page", "<HTML>the page</HTML>");
  fs::rename(page, g.CompanionPath());
  g.Discard();
  EXPECT_EQ(Names(), std::vector<std::string>{"75NE07K.htm"});
}

// Whatever is planted under the picture's or the page's name makes the stem
// taken: it is never followed, replaced or waited for.
TEST_P(OutputFileTest, PlantedNamesAreTakenAndLeftAlone) {
  for (const char* at : {"0110000.jpg", "0110000.htm"}) {
    for (const testing::Planted planted : testing::kPlantedKinds) {
      SCOPED_TRACE(std::string(at) + " " + testing::PlantedName(planted));
      fs::remove_all(folder_);
      fs::create_directories(folder_);
      testing::VictimFolder elsewhere;
      ASSERT_TRUE(testing::Plant(planted, (folder_ / at).string(), elsewhere.Victim()));
      OutputFile& f = New();
      ASSERT_TRUE(f.Create(folder_.string(), "0110000", ".jpg", ".htm"));
      EXPECT_EQ(f.Name(), "0110000-1.jpg");
      ASSERT_TRUE(f.Write(Bytes(3, 0x41)));
      ASSERT_TRUE(f.Close());
      EXPECT_EQ(Contents("0110000-1.jpg"), "AAA");
      EXPECT_TRUE(testing::VictimUntouched(planted, elsewhere.Victim()));
      EXPECT_EQ(Names().size(), 3u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, OutputFileTest, ::testing::Values(Way::Unnamed, Way::TemporaryName),
                         [](const auto& info) {
                           return std::string(info.param == Way::Unnamed ? "Unnamed"
                                                                         : "TemporaryName");
                         });

}  // namespace
}  // namespace tovrex
