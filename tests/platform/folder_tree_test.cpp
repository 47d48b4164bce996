// The walk through an output folder and its subfolders (the gallery, the
// inventory, verify), and the folders a name pattern makes.
#include "platform/folder_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/file_errors.h"
#include "support/planted_names.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPictures[] = {".jpg", ".pmp"};

// Each test gets its own empty top folder. Put fills it and Walk records a pass as "relative
// path=first byte", which checks the order, the path and the opened contents together.
class FolderTree : public ::testing::Test {
 protected:
  void Put(const std::string& path, const std::string& bytes = "x") {
    // Makes the missing levels above the file, so Put("1/2/3/c.jpg") needs no folders prepared.
    fs::create_directories(fs::path(top + "/" + path).parent_path());
    std::ofstream(top + "/" + path, std::ios::binary) << bytes;
  }
  // A stopAfter of 0 never stops the walk. Otherwise the visitor returns false on the visit that
  // reaches the count: with 200, the 200th file is still recorded and a 201st would make the list
  // too long. A walk stopped this way still has to report success.
  std::vector<std::string> Walk(const TreeWalk& walk, std::size_t stopAfter = 0) {
    std::vector<std::string> seen;
    const FileResult r = WalkFolderTree(top, walk, [&](const TreeFile& file) {
      Bytes first;
      EXPECT_TRUE(file.Read(0, 1, first));
      seen.push_back(file.RelativePath() + "=" + std::string(first.begin(), first.end()));
      return stopAfter == 0 || seen.size() < stopAfter;
    });
    EXPECT_TRUE(r) << r.detail;
    return seen;
  }

  testing::TempFolder temp{"tree"};
  std::string top = temp.String();
};

// More files than are opened at a time: every one is visited once, in the
// order of the paths, folders in their place among the files.
TEST_F(FolderTree, VisitsEveryFileInTheOrderOfTheNamesAcrossGroups) {
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "a%03d.jpg", i);
    // The letter follows the number, so bytes paired with the wrong name show up: a150.jpg holds
    // 'U', since 150 % 26 is 20.
    Put(name, std::string(1, static_cast<char>('A' + i % 26)));
    expected.push_back(std::string(name) + "=" + std::string(1, static_cast<char>('A' + i % 26)));
    // The folder a150x belongs between a150.jpg and a151.jpg: '.' sorts before 'x', and "a150"
    // before "a151". Its file is therefore expected right here.
    if (i == 150) {
      Put("a150x/inside.pmp", "i");
      expected.push_back("a150x/inside.pmp=i");
    }
  }
  TreeWalk walk;
  walk.extensions = kPictures;
  EXPECT_EQ(Walk(walk), expected);
  // A visitor that stops is not called again, and nothing is left open.
  EXPECT_EQ(Walk(walk, 200).size(), 200u);
}

TEST_F(FolderTree, GoesDownAsFarAsAskedAndNeverThroughLinksOrIntoHiddenFolders) {
  Put("a.jpg");
  Put("1/b.jpg");
  Put("1/2/3/c.jpg");
  Put("1/2/3/4/d.jpg");
  Put(".hidden/e.jpg");
  Put(".f.jpg");
  Put("notes.txt");
  testing::VictimFolder elsewhere;
  std::ofstream(elsewhere.Path() + "/g.jpg") << "x";
  ASSERT_EQ(::symlink(elsewhere.Path().c_str(), (top + "/link").c_str()), 0);
  ASSERT_EQ(::symlink((elsewhere.Path() + "/g.jpg").c_str(), (top + "/h.jpg").c_str()), 0);
  ASSERT_EQ(::mkfifo((top + "/i.jpg").c_str(), 0600), 0);
  TreeWalk walk;
  walk.extensions = kPictures;
  // The depth a TreeWalk starts with reaches three folders down, so c.jpg is seen and d.jpg, one
  // level deeper, is not. "1/2/3/c.jpg" precedes "1/b.jpg" because '2' sorts before 'b'.
  EXPECT_EQ(Walk(walk), (std::vector<std::string>{"1/2/3/c.jpg=x", "1/b.jpg=x", "a.jpg=x"}));
  walk.depth = 1;
  EXPECT_EQ(Walk(walk), (std::vector<std::string>{"1/b.jpg=x", "a.jpg=x"}));
  walk.depth = 3;
  walk.everyFile = true;
  // The callback gets the path relative to the top, and leaving out 1/2 also drops 1/2/3/c.jpg,
  // which a depth of 3 would reach. everyFile lifts only the extension rule: notes.txt joins,
  // while hidden names, links and the FIFO stay out.
  walk.leaveOut = [](const std::string& folder) { return folder == "1/2"; };
  EXPECT_EQ(Walk(walk), (std::vector<std::string>{"1/b.jpg=x", "a.jpg=x", "notes.txt=x"}));
}

TEST_F(FolderTree, MakesRealFoldersLevelByLevelAndRefusesALinkAmongThem) {
  ASSERT_TRUE(MakeRealFolders(top, "1997/05"));
  EXPECT_TRUE(fs::is_directory(top + "/1997/05"));
  ASSERT_TRUE(MakeRealFolders(top, "1997/05")) << "a folder that is there is fine";
  ASSERT_TRUE(MakeRealFolders(top, ""));
  testing::VictimFolder elsewhere;
  ASSERT_EQ(::symlink(elsewhere.Path().c_str(), (top + "/1998").c_str()), 0);
  const FileResult linked = MakeRealFolders(top, "1998/01");
  EXPECT_FALSE(linked);
  EXPECT_EQ(linked.failureNumber, FailBadFileMode);
  // The failure names the level that is a link, not the full path asked for.
  EXPECT_EQ(linked.path, top + "/1998");
  EXPECT_TRUE(fs::is_empty(elsewhere.Path())) << "nothing is made through the link";
  Put("1999", "a file");
  // A plain file in place of a level gives the same failure number as a link.
  EXPECT_EQ(MakeRealFolders(top, "1999/01").failureNumber, FailBadFileMode);
  EXPECT_FALSE(MakeRealFolders(top + "/gone", "a"));
  // Looked for only: nothing is made.
  EXPECT_TRUE(FindRealFolders(top, "1997/05"));
  // A level that is absent and a level that is a link are told apart by their failure numbers.
  EXPECT_EQ(FindRealFolders(top, "1997/06").failureNumber, FailPathNotFound);
  EXPECT_FALSE(fs::exists(top + "/1997/06"));
  EXPECT_EQ(FindRealFolders(top, "1998/01").failureNumber, FailBadFileMode);
}

}  // namespace
}  // namespace tovrex
