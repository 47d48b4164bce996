/*
 * Fills a temporary folder with chosen names, runs ScanFolder over it, and checks which files
 * reach the visitor and what bytes they give back. The fixture's Scan turns one pass into a map
 * from file name to leading bytes, so an expectation is a whole map and an extra file fails it as
 * surely as an absent one. Tests that need a size, an offset, another folder or another user call
 * ScanFolder directly with a visitor of their own.
 */
#include "platform/folder_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

// Lower case only, while the tests also write .JPG and .Pmp: the scan has to ignore case for those
// to match.
constexpr std::string_view kPictureExtensions[] = {".jpg", ".pmp"};

class FolderScan : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  void Write(const std::string& name, const std::string& contents) const {
    std::ofstream(Path(name), std::ios::binary) << contents;
  }
  // Name and first bytes of every file the scan shows.
  std::map<std::string, std::string> Scan(std::size_t length = 8) const {
    std::map<std::string, std::string> seen;
    const FileResult r = ScanFolder(folder_, kPictureExtensions, [&](const ScannedFile& file) {
      const Bytes head = file.Read(0, length);
      // emplace refuses a name already in the map, so a file visited twice fails here instead of
      // being merged unseen.
      EXPECT_TRUE(seen.emplace(file.Name(), std::string(head.begin(), head.end())).second);
    });
    EXPECT_TRUE(r) << r.detail;
    return seen;
  }

  // Must stay declared before folder_, whose initializer reads it: members are built in
  // declaration order.
  testing::TempFolder temp_{"scan"};
  std::string folder_ = temp_.String();
};

TEST_F(FolderScan, PictureFilesOfTheFolderInAnyLetterCase) {
  Write("75NE07K.jpg", "jpeg one");
  Write("75NE07L.JPG", "jpeg two");
  Write("75NE07M.Pmp", "camera");
  Write("75NE07K.htm", "page");
  Write("DSCINDEX.htm", "index");
  Write(".jpg", "no name before the extension");
  Write("jpg", "no extension");
  Write("75NE07K.jpg.old", "not a picture name");
  fs::create_directory(Path("sub"));
  Write("sub/inside.jpg", "not in the folder itself");
  const std::map<std::string, std::string> expected{
      {"75NE07K.jpg", "jpeg one"}, {"75NE07L.JPG", "jpeg two"}, {"75NE07M.Pmp", "camera"}};
  EXPECT_EQ(Scan(), expected);
}

TEST_F(FolderScan, OnlyRegularFilesAreOpened) {
  Write("real.jpg", "real");
  // This extension is not in the list, so the text "outside" could reach the result only through
  // link.jpg.
  Write(".outside.bin", "outside");
  ASSERT_EQ(::symlink(Path(".outside.bin").c_str(), Path("link.jpg").c_str()), 0);
  ASSERT_EQ(::symlink("/nowhere", Path("dangling.pmp").c_str()), 0);
  // A FIFO nobody writes to: opening it for reading without O_NONBLOCK would
  // wait for ever.
  ASSERT_EQ(::mkfifo(Path("fifo.jpg").c_str(), 0600), 0);
  fs::create_directory(Path("folder.jpg"));
  const std::map<std::string, std::string> expected{{"real.jpg", "real"}};
  EXPECT_EQ(Scan(), expected);
}

TEST_F(FolderScan, SizeAndBytesAtAnOffset) {
  Write("a.jpg", "0123456789");
  std::int64_t size = -1;
  Bytes middle, tail, past;
  ASSERT_TRUE(ScanFolder(folder_, kPictureExtensions, [&](const ScannedFile& file) {
    size = file.Size();
    // Of ten bytes, offset 3 gives "3456"; offset 8 leaves two, so a request for 100 is cut to
    // "89"; offset 20 lies past the end and gives an empty result.
    middle = file.Read(3, 4);
    tail = file.Read(8, 100);
    past = file.Read(20, 4);
  }));
  EXPECT_EQ(size, 10);
  EXPECT_EQ(std::string(middle.begin(), middle.end()), "3456");
  EXPECT_EQ(std::string(tail.begin(), tail.end()), "89");
  EXPECT_TRUE(past.empty());
}

TEST_F(FolderScan, UnreadableFileIsPassedOver) {
  Write("locked.jpg", "locked");
  Write("open.jpg", "open");
  ASSERT_EQ(::chmod(Path("locked.jpg").c_str(), 0), 0);
  // The child may run as another user, who needs read and search permission on the folder itself
  // to list it and open open.jpg.
  ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
  // A file's mode does not stop root: look as another user then.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is changed first, because setgid is no longer permitted once setuid has given up
    // root. The child reports only through its exit status: 0 for the expected list, 1 for a wrong
    // one, 2 when it could not switch user.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    std::vector<std::string> seen;
    const FileResult r = ScanFolder(folder_, kPictureExtensions,
                                    [&](const ScannedFile& file) { seen.push_back(file.Name()); });
    ::_exit(r && seen == std::vector<std::string>{"open.jpg"} ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not become another user";
}

TEST_F(FolderScan, MissingFolderHoldsNothing) {
  int visits = 0;
  const FileResult r =
      ScanFolder(Path("not-there"), kPictureExtensions, [&](const ScannedFile&) { ++visits; });
  // A folder that is not there counts as an empty one: success, without a single visit.
  EXPECT_TRUE(r) << r.detail;
  EXPECT_EQ(visits, 0);
}

TEST_F(FolderScan, FileInPlaceOfTheFolderIsAFailure) {
  Write("plain", "a file");
  const FileResult r = ScanFolder(Path("plain"), kPictureExtensions, [](const ScannedFile&) {});
  EXPECT_FALSE(r);
  EXPECT_NE(r.failureNumber, 0);
}

}  // namespace
}  // namespace tovrex
