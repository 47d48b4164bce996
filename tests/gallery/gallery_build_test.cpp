// The gallery of a folder built on the disk: which files it shows and how,
// that it is rebuilt rather than added to, and that it writes nothing it
// should not.
#include "gallery/gallery_build.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "common/file_errors.h"
#include "gallery/test_jpeg.h"
#include "gallery/test_pictures.h"
#include "support/small_tmpfs.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RecordFields;
using testing::Snapshot;
using testing::WriteBytes;

// One picture as the tests read it back from the page's HTML. The href is the path below the
// pictures' folder, without its leading ../ and still percent-encoded, so a name with special
// characters does not compare equal to the name on the disk.
struct PageEntry {
  std::string href;
  std::string thumbnail;  // empty: none
  std::string alt;
};

// Entries come in the page's own order, which the order tests rely on. Markup that does not fit
// the pattern is skipped without an error, so a change of the page's HTML shows up here as missing
// entries.
std::vector<PageEntry> EntriesOf(const std::string& page) {
  std::vector<PageEntry> entries;
  // The part after the href has two forms. With a thumbnail, the link closes and an img follows,
  // which fills groups 2 and 3; without one, the link carries an aria-label, which fills group 4.
  const std::regex figure(
      "<li><figure><a href=\"\\.\\./([^\"]*)\"(?:><img "
      "src=\"thumbs/([^\"]*)\"[^>]*alt=\"([^\"]*)\"|"
      " aria-label=\"([^\"]*)\")");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), figure);
       it != std::sregex_iterator(); ++it) {
    // A group that took no part in the match converts to an empty string, which is how an entry
    // without a thumbnail gets its empty name. The same test picks the text from alt or from
    // aria-label.
    entries.push_back({(*it)[1], (*it)[2], (*it)[2].matched ? (*it)[3] : (*it)[4]});
  }
  return entries;
}

// Every file below `folder`, with its bytes.
class GalleryBuild : public ::testing::Test {
 protected:
  void SetUp() override { folder = temp.Path(); }
  std::string Path(const std::string& name) const { return (folder / name).string(); }
  // The parent folders are made first, so a name may hold folders, as camera/PSN00001.pmp does.
  void Put(const std::string& name, const Bytes& bytes) {
    fs::create_directories((folder / name).parent_path());
    WriteBytes(Path(name), bytes);
  }
  GalleryResult Build(Language language = Language::English) {
    return BuildGallery(folder.string(), language);
  }
  std::string Page() const { return ReadBytes(Path("gallery/index.html")); }
  // Lists whatever lies in the thumbnail folder, not just finished thumbnails, so comparing it
  // with an expected list also shows that no leftover is there. Throws when the folder does not
  // exist.
  std::vector<std::string> Thumbnails() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder / "gallery/thumbs")) {
      names.push_back(e.path().filename());
    }
    // A directory is read in no particular order; sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
  }
  // The six bytes are year, month, day, hour, minute and second: {97, 5, 23, 14, 7, 41} is shown
  // as 23 May 1997 at 14:07:41.
  RecordFields Shot(std::array<std::uint8_t, 6> when, std::uint8_t rotation = 0) {
    RecordFields f;
    f.shot = when;
    f.rotation = rotation;
    return f;
  }

  testing::TempFolder temp;
  fs::path folder;
};

// The times are chosen so that neither the names nor the order of writing gives the expected
// result: exif.jpg is one second older than 75NE07K.jpg and must come before it, though its name
// sorts after.
TEST_F(GalleryBuild, ShowsEveryKindOfPictureInShotOrder) {
  const Bytes jpeg = testing::MakeJpeg(640, 480);
  Put("75NE07K.jpg", testing::ProgramJpeg(Shot({97, 5, 23, 14, 7, 41}), jpeg, 3));
  Put("exif.jpg", testing::ProgramJpeg(Shot({97, 5, 23, 14, 7, 40}), jpeg, 2, true));
  Put("camera/PSN00001.pmp", testing::CameraFile(Shot({97, 5, 22, 9, 0, 0}, 1), jpeg));
  Put("1998/03/deep.jpg", testing::ProgramJpeg(Shot({98, 3, 1, 0, 0, 0}), jpeg, 1));
  // Month 13 makes the time invalid. The picture is still shown, after the dated ones, and its
  // text says that it has no valid shot time.
  Put("no-time.jpg", testing::ProgramJpeg(Shot({97, 13, 1, 0, 0, 0}), jpeg, 4));
  // A plain JPEG without the camera's fields, and with its extension in capitals: it must be found
  // all the same, and its text can give nothing but its name.
  Put("holiday.JPG", testing::MakeJpeg(1600, 1200));
  const GalleryResult r = Build();
  ASSERT_TRUE(r.result) << r.result.detail;
  EXPECT_TRUE(r.problems.empty());
  EXPECT_EQ(r.pictures, 6);
  EXPECT_EQ(r.thumbnailsMade, 6);
  EXPECT_EQ(r.page, Path("gallery/index.html"));

  const std::vector<PageEntry> entries = EntriesOf(Page());
  std::vector<std::string> order;
  for (const PageEntry& e : entries) order.push_back(e.href);
  // Dated pictures first, from 22 May 1997 to 1 March 1998, then the two without a usable time,
  // here in the order of their names.
  EXPECT_EQ(order, (std::vector<std::string>{"camera/PSN00001.pmp", "exif.jpg", "75NE07K.jpg",
                                             "1998/03/deep.jpg", "holiday.JPG", "no-time.jpg"}));
  EXPECT_EQ(entries[2].alt,
            "Picture 75NE07K.jpg, taken on Friday, 23 May 1997 at 14:07:41, fine quality, "
            "shutter 1/60 second, flash off, text “SONY DSC-F1 No.001”, picture number 3.");
  // A camera file has no number of its own.
  EXPECT_EQ(entries[0].alt,
            "Picture camera/PSN00001.pmp, taken on Thursday, 22 May 1997 at 09:00:00, fine "
            "quality, shutter 1/60 second, flash off, text “SONY DSC-F1 No.001”.");
  EXPECT_EQ(entries[4].alt, "Picture holiday.JPG.");
  EXPECT_EQ(entries[5].alt,
            "Picture no-time.jpg, no valid shot time, fine quality, shutter 1/60 second, flash "
            "off, text “SONY DSC-F1 No.001”, picture number 4.");
  // The longer side of a thumbnail is 240: 640 by 480 and 1600 by 1200 both shrink to 240 by 180,
  // and the turned 640 by 480 picture to 180 by 240.
  for (const PageEntry& e : entries) {
    const testing::DecodedJpeg d =
        testing::DecodeJpeg(ReadBytes(Path("gallery/thumbs/" + e.thumbnail)));
    ASSERT_TRUE(d.ok) << e.href;
    // The camera file turned left stands upright.
    if (e.href == "camera/PSN00001.pmp") {
      EXPECT_EQ(d.width, 180);
      EXPECT_EQ(d.height, 240);
    } else {
      EXPECT_EQ(d.width, 240) << e.href;
      EXPECT_EQ(d.height, 180) << e.href;
    }
  }
}

TEST_F(GalleryBuild, TwiceGivesTheSameBytesAndMakesNothingAgain) {
  const Bytes jpeg = testing::MakeJpeg(320, 240);
  Put("a.jpg", testing::ProgramJpeg(Shot({97, 5, 23, 14, 7, 41}), jpeg, 1));
  Put("b.pmp", testing::CameraFile(Shot({97, 5, 24, 14, 7, 41}), jpeg));
  ASSERT_TRUE(Build().result);
  const auto before = Snapshot(folder);
  struct stat pageBefore {};
  ::stat(Path("gallery/index.html").c_str(), &pageBefore);
  const GalleryResult again = Build();
  ASSERT_TRUE(again.result);
  EXPECT_EQ(again.thumbnailsMade, 0);
  EXPECT_EQ(again.thumbnailsKept, 2);
  EXPECT_FALSE(again.pageWritten);
  EXPECT_EQ(Snapshot(folder), before);
  struct stat pageAfter {};
  ::stat(Path("gallery/index.html").c_str(), &pageAfter);
  // Equal bytes would not show a page that was written anew and renamed into place; that would be
  // another file with another inode. The same inode means that the page was not replaced.
  EXPECT_EQ(pageAfter.st_ino, pageBefore.st_ino);
}

TEST_F(GalleryBuild, ARemovedPictureLeavesWithItsThumbnailAChangedOneGetsANewOne) {
  const Bytes jpeg = testing::MakeJpeg(320, 240);
  Put("a.jpg", testing::ProgramJpeg(Shot({97, 5, 23, 14, 7, 41}), jpeg, 1));
  Put("b.jpg", testing::ProgramJpeg(Shot({97, 5, 24, 14, 7, 41}), jpeg, 2));
  ASSERT_TRUE(Build().result);
  const std::vector<PageEntry> first = EntriesOf(Page());
  ASSERT_EQ(first.size(), 2u);

  fs::remove(Path("a.jpg"));
  GalleryResult r = Build();
  ASSERT_TRUE(r.result);
  EXPECT_EQ(r.thumbnailsRemoved, 1);
  const std::vector<PageEntry> second = EntriesOf(Page());
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].href, "b.jpg");
  // Entry 1 of the first page is b.jpg, as it was shot a day after a.jpg, so the thumbnail that
  // stays must be the one b.jpg already had.
  EXPECT_EQ(Thumbnails(), std::vector<std::string>{first[1].thumbnail});

  // The same size, another time of change: made again, the old one goes.
  Put("b.jpg", testing::ProgramJpeg(Shot({97, 5, 24, 14, 7, 41}, 2), jpeg, 2));
  // A fixed time, 1000 seconds after the epoch, makes the change certain; two writes close
  // together could otherwise carry the same time on a coarse clock.
  const timespec times[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Path("b.jpg").c_str(), times, 0), 0);
  r = Build();
  EXPECT_EQ(r.thumbnailsMade, 1);
  EXPECT_EQ(r.thumbnailsRemoved, 1);
  const std::vector<PageEntry> third = EntriesOf(Page());
  ASSERT_EQ(third.size(), 1u);
  // The changed picture's thumbnail gets a new name, so a browser that kept the old image under
  // the old name cannot show it for the new one.
  EXPECT_NE(third[0].thumbnail, second[0].thumbnail);
  EXPECT_EQ(Thumbnails(), std::vector<std::string>{third[0].thumbnail});
}

// Each file fails in its own way, and the build must still succeed, list all seven pictures and
// report six problems. Only good.jpg gets a thumbnail.
TEST_F(GalleryBuild, BadPicturesShowWithTheirNameAndNeverStopTheBuild) {
  const Bytes jpeg = testing::MakeJpeg(640, 480);
  Bytes cut = jpeg;
  cut.resize(cut.size() / 2);
  Put("good.jpg", jpeg);
  // The name holds the characters that HTML treats specially, so the page has to escape it in text
  // and encode it in the link.
  Put("cut <b>&\"'.jpg", cut);
  Put("notes.jpg", Bytes{'h', 'e', 'l', 'l', 'o'});
  Put("empty.pmp", {});
  Bytes record = testing::CameraFile(Shot({97, 5, 23, 14, 7, 41}), {});
  Put("record-only.pmp", record);
  record.resize(120);  // the fields decode, the record itself is cut short
  Put("cut-record.pmp", record);
  // A huge file (sparse: it costs no disk) is not read for a thumbnail.
  Put("huge.jpg", jpeg);
  // One byte over the limit. The file still begins with a whole, valid JPEG, so its size is the
  // one reason to refuse it.
  fs::resize_file(Path("huge.jpg"), kLargestGalleryPicture + 1);
  const GalleryResult r = Build();
  ASSERT_TRUE(r.result);
  EXPECT_EQ(r.pictures, 7);
  std::map<std::string, GalleryProblemKind> problems;
  for (const GalleryProblem& p : r.problems) problems[p.path] = p.kind;
  EXPECT_EQ(problems, (std::map<std::string, GalleryProblemKind>{
                          {"cut <b>&\"'.jpg", GalleryProblemKind::Damaged},
                          {"notes.jpg", GalleryProblemKind::NotJpeg},
                          {"cut-record.pmp", GalleryProblemKind::Damaged},
                          {"empty.pmp", GalleryProblemKind::NotJpeg},
                          {"huge.jpg", GalleryProblemKind::TooLarge},
                          {"record-only.pmp", GalleryProblemKind::Damaged}}));
  const std::string page = Page();
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  std::map<std::string, bool> thumbnailOf;
  for (const PageEntry& e : EntriesOf(page)) thumbnailOf[e.href] = !e.thumbnail.empty();
  EXPECT_EQ(thumbnailOf, (std::map<std::string, bool>{{"cut%20%3Cb%3E%26%22%27.jpg", false},
                                                      {"cut-record.pmp", false},
                                                      {"empty.pmp", false},
                                                      {"good.jpg", true},
                                                      {"huge.jpg", false},
                                                      {"notes.jpg", false},
                                                      {"record-only.pmp", false}}));
  // rfind with position 0 looks at the beginning alone, so this asks whether the text starts with
  // the path. The message keeps the plain name, unlike the link on the page.
  EXPECT_EQ(GalleryProblemText(r.problems[0], Language::English).rfind("cut <b>&\"'.jpg: ", 0), 0u);
}

TEST_F(GalleryBuild, NeverThroughLinksNorIntoHiddenOrDeepFolders) {
  const Bytes jpeg = testing::MakeJpeg(64, 48);
  testing::TempFolder elsewhere;
  WriteBytes(elsewhere / "outside.jpg", jpeg);
  Put("shown.jpg", jpeg);
  // The limit of depth, from both sides: a picture three folders down is shown, one four folders
  // down is not.
  Put("a/b/c/three-down.jpg", jpeg);
  Put("a/b/c/d/four-down.jpg", jpeg);
  Put(".hidden/secret.jpg", jpeg);
  Put(".hidden.jpg", jpeg);
  Put("gallery/thumbs/not-a-picture-of-the-folder.jpg", jpeg);
  // The thumbnails of a gallery further down are not pictures of this folder, but a picture lying
  // directly in a folder named gallery there, as the next one does, is shown.
  Put("2024/gallery/thumbs/0123456789abcdef.jpg", jpeg);  // a gallery of its own
  Put("2024/gallery/shown-too.jpg", jpeg);
  Put("other.png", jpeg);
  fs::create_directory_symlink(elsewhere.Path(), folder / "linked-folder");
  fs::create_symlink(elsewhere / "outside.jpg", folder / "linked.jpg");
  // Opening a pipe that nobody writes to blocks a reader, so a build that opened this as a picture
  // could hang here.
  ASSERT_EQ(::mkfifo(Path("fifo.jpg").c_str(), 0600), 0);
  const GalleryResult r = Build();
  ASSERT_TRUE(r.result);
  std::vector<std::string> shown;
  for (const PageEntry& e : EntriesOf(Page())) shown.push_back(e.href);
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"2024/gallery/shown-too.jpg", "a/b/c/three-down.jpg",
                                             "shown.jpg"}));
  // The user's own file in the thumbnail folder is left alone.
  EXPECT_TRUE(fs::exists(Path("gallery/thumbs/not-a-picture-of-the-folder.jpg")));
}

TEST_F(GalleryBuild, AGalleryFolderThatIsALinkIsNeverWrittenThrough) {
  testing::TempFolder elsewhere;
  Put("a.jpg", testing::MakeJpeg(64, 48));
  fs::create_directory_symlink(elsewhere.Path(), folder / "gallery");
  const GalleryResult r = Build();
  EXPECT_FALSE(r.result);
  EXPECT_TRUE(fs::is_empty(elsewhere.Path()));
  // A page or thumbnail folder that is a link is not written through either.
  fs::remove(folder / "gallery");
  fs::create_directories(folder / "gallery");
  fs::create_directory_symlink(elsewhere.Path(), folder / "gallery/thumbs");
  EXPECT_FALSE(Build().result);
  EXPECT_TRUE(fs::is_empty(elsewhere.Path()));
  fs::remove(folder / "gallery/thumbs");
  // Unlike a linked folder, a link in the page's place does not fail the build: the link itself is
  // replaced by a real file, and what it pointed to keeps its bytes.
  fs::create_symlink(elsewhere / "victim.html", folder / "gallery/index.html");
  WriteBytes(elsewhere / "victim.html", std::string("keep"));
  ASSERT_TRUE(Build().result);
  EXPECT_EQ(ReadBytes(elsewhere / "victim.html"), "keep");
  EXPECT_FALSE(fs::is_symlink(folder / "gallery/index.html"));
  // A thumbnail's name taken by a link: replaced by the thumbnail, the target kept.
  const std::string thumb = EntriesOf(Page()).at(0).thumbnail;
  fs::remove(folder / "gallery/thumbs" / thumb);
  fs::create_symlink(elsewhere / "victim.html", folder / "gallery/thumbs" / thumb);
  ASSERT_TRUE(Build().result);
  EXPECT_EQ(ReadBytes(elsewhere / "victim.html"), "keep");
  EXPECT_FALSE(fs::is_symlink(folder / "gallery/thumbs" / thumb));
  EXPECT_TRUE(testing::DecodeJpeg(ReadBytes(Path("gallery/thumbs/" + thumb))).ok);
}

TEST_F(GalleryBuild, TheIndexThePagesAndTheSettingsAreNotTouched) {
  Put("75NE07K.jpg",
      testing::ProgramJpeg(Shot({97, 5, 23, 14, 7, 41}), testing::MakeJpeg(64, 48), 1));
  WriteBytes(Path("DSCINDEX.htm"), std::string("<HTML>index</HTML>\r\n"));
  WriteBytes(Path("75NE07K.htm"), std::string("<HTML>page</HTML>\r\n"));
  WriteBytes(Path("TOVREX.INI"), std::string("1\r\n2\r\n"));
  auto before = Snapshot(folder);
  ASSERT_TRUE(Build().result);
  auto after = Snapshot(folder);
  for (const char* name : {"DSCINDEX.htm", "75NE07K.htm", "TOVREX.INI", "75NE07K.jpg"}) {
    EXPECT_EQ(after[name], before[name]) << name;
  }
  // Nothing but the gallery's files was added.
  for (const auto& [name, bytes] : after) {
    // A file that was not there before has to lie below gallery/, which also catches a temporary
    // file left beside the pictures.
    if (before.count(name) == 0) {
      EXPECT_EQ(name.rfind("gallery/", 0), 0u) << name;
    }
  }
}

TEST_F(GalleryBuild, LeftoversOfAnInterruptedBuildGo) {
  Put("a.jpg", testing::MakeJpeg(64, 48));
  ASSERT_TRUE(Build().result);
  const std::string thumb = EntriesOf(Page()).at(0).thumbnail;
  WriteBytes(Path("gallery/thumbs/." + thumb + ".abcdefABCDEF.tmp"), std::string("half"));
  // Named like a thumbnail but belonging to no picture, so the build removes it; a file with a
  // name of another kind is left alone, as the test on links and hidden folders shows.
  WriteBytes(Path("gallery/thumbs/0000000000000000.jpg"), std::string("old"));
  WriteBytes(Path("gallery/.index.html.abcdefABCDEF.tmp"), std::string("half"));
  // A thumbnail cut short by a crash is made again.
  WriteBytes(Path("gallery/thumbs/" + thumb), std::string("\xFF\xD8\xFF", 3));
  const GalleryResult r = Build();
  ASSERT_TRUE(r.result);
  // The cut thumbnail still has the right name, so a build that looked at names alone would keep
  // it and make none.
  EXPECT_EQ(r.thumbnailsMade, 1);
  EXPECT_EQ(Thumbnails(), std::vector<std::string>{thumb});
  EXPECT_FALSE(fs::exists(Path("gallery/.index.html.abcdefABCDEF.tmp")));
  EXPECT_TRUE(testing::DecodeJpeg(ReadBytes(Path("gallery/thumbs/" + thumb))).ok);
}

// A disk that fills up: the build fails, the page before it stays whole and
// names only thumbnails that are there, and nothing half written is left.
TEST(GalleryBuildOnAFullDisk, FailsAndKeepsThePageBeforeIt) {
  testing::SmallTmpfs disk(512 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  const fs::path folder = disk.Path();
  const Bytes jpeg = testing::MakeJpeg(320, 240);
  for (const char* name : {"a.jpg", "b.jpg"}) WriteBytes((folder / name).string(), jpeg);
  ASSERT_TRUE(BuildGallery(folder.string(), Language::English).result);
  const std::string page = ReadBytes(folder / "gallery/index.html");
  const auto thumbnails = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder / "gallery/thumbs")) {
      names.push_back(e.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = thumbnails();

  // Eight new pictures need eight new thumbnails and a longer page, so the next build cannot do
  // without writing.
  for (int i = 0; i < 8; ++i) {
    WriteBytes((folder / ("new" + std::to_string(i) + ".jpg")).string(), jpeg);
  }
  // Whatever room is left goes to a file of the user's.
  {
    // The inner block closes the file before the build starts. The loop ends at the first write
    // that fails, which is when the disk is full.
    std::ofstream filler(folder / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  const GalleryResult r = BuildGallery(folder.string(), Language::English);
  EXPECT_FALSE(r.result);
  EXPECT_EQ(r.result.failureNumber, FailDiskFull) << r.result.detail;
  EXPECT_EQ(ReadBytes(folder / "gallery/index.html"), page);
  for (const std::string& name : thumbnails()) {
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  }
  // The old page still names these thumbnails, so a failed build must not have removed them.
  for (const std::string& name : before) {
    EXPECT_TRUE(fs::exists(folder / "gallery/thumbs" / name)) << name;
  }
}

TEST_F(GalleryBuild, AMissingFolderFailsAndMakesNothing) {
  const GalleryResult r = BuildGallery((folder / "missing").string(), Language::English);
  EXPECT_FALSE(r.result);
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST_F(GalleryBuild, LockedBuildWaitsForTheFolderAndLetsGo) {
  Put("a.jpg", testing::MakeJpeg(64, 48));
  FolderLock held;
  ASSERT_TRUE(held.Acquire(folder.string()));
  // Another process holds it: this one waits, then gives up.
  const pid_t child = ::fork();
  // The child reports through its exit status, since a failed expectation in it would not reach
  // the parent. It leaves by _exit, so the destructors of the copied lock and temporary folder do
  // not run in the child while the parent still uses both.
  if (child == 0) {
    const LockedGalleryResult r = BuildGalleryLocked(folder.string(), Language::English);
    ::_exit(r.lock.state == FolderLockState::InUse && !fs::exists(folder / "gallery") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Without this the build below would meet the lock held by the test itself.
  held.Release();
  const LockedGalleryResult r = BuildGalleryLocked(folder.string(), Language::Japanese);
  ASSERT_TRUE(r.lock);
  ASSERT_TRUE(r.gallery.result);
  EXPECT_FALSE(fs::exists(folder / "TOVREX.LCK"));
  EXPECT_NE(Page().find("<html lang=\"ja\">"), std::string::npos);
}

}  // namespace
}  // namespace tovrex
