/*
 * Checks how a folder's files are matched to the pictures listed in the camera's cells, by content
 * and size and not by name. Tests list made-up camera files in the table, write copies to a
 * temporary folder, take the inventory and look at which file each cell was given. Both JPEG and
 * camera copies are covered, along with near misses, several copies of one picture, and cells that
 * compete for the same file. The last tests separate a folder that does not exist, which is simply
 * empty, from one that cannot be read.
 */
#include "pictures/folder_inventory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "camera/picture_record.h"
#include "pictures/jpeg_header.h"
#include "support/fake_camera.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;
using testing::MakeCameraFile;

// Camera files of three different pictures.
Bytes CameraFile(int which) {
  // Pictures 1 and 2 have the same size and stamps two seconds apart, so size alone cannot tell
  // them apart. The third differs in size as well and has the year 00.
  switch (which) {
    case 1:
      return MakeCameraFile(3000, 0x11, {97, 5, 23, 14, 7, 41});
    case 2:
      return MakeCameraFile(3000, 0x22, {97, 5, 23, 14, 7, 43});
    default:
      return MakeCameraFile(4100, 0x33, {0, 1, 1, 0, 0, 0});
  }
}

// What a JPEG copy of `file` listed in cell `cell` holds.
Bytes JpegOf(const Bytes& file, int cell) {
  // A table of its own, so that making a copy does not list the picture in the fixture's table.
  // The cell matters because its number becomes part of the text in the JPEG comment.
  PictureTable t;
  EXPECT_EQ(
      DecodeInto(t[CellNumber(cell)], Bytes(file.begin(), file.begin() + 160), CellNumber(cell)),
      ResultOk);
  Bytes jpeg = file;
  EXPECT_TRUE(InsertJpegHeader(jpeg, t[CellNumber(cell)].Text()));
  return jpeg;
}

class FolderInventoryTest : public ::testing::Test {
 protected:
  // Lists `file` in `cell` as the listing does.
  void List(int cell, const Bytes& file) {
    // Any number other than kNoPicture marks the cell as listed; 100 + cell also keeps picture
    // numbers distinct from cell numbers.
    table_[CellNumber(cell)].number = 100 + cell;
    // A failing ASSERT leaves this method but not the test that called it, which goes on and fails
    // at its own checks.
    ASSERT_EQ(DecodeInto(table_[CellNumber(cell)], Bytes(file.begin(), file.begin() + 160),
                         CellNumber(cell)),
              ResultOk);
  }
  void Write(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(Path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  FolderInventory Take(PictureFormat preferred = PictureFormat::Jpeg) const {
    // The scan itself is expected to succeed here, so tests that give another folder or want a
    // failure call TakeFolderInventory directly.
    FolderInventory inventory = TakeFolderInventory(folder_, table_, preferred);
    EXPECT_TRUE(inventory.scan) << inventory.scan.detail;
    return inventory;
  }

  // Must come before `folder_`, which is initialized from it. GoogleTest builds a new fixture for
  // each test, so no files carry over.
  testing::TempFolder temp_{"inventory"};
  std::string folder_ = temp_.String();
  PictureTable table_;
};

TEST_F(FolderInventoryTest, RenamedCopiesOfBothFormatsAreFound) {
  List(1, CameraFile(1));
  List(2, CameraFile(2));
  List(3, CameraFile(3));
  Write("holiday.jpg", JpegOf(CameraFile(1), 1));
  Write("old copy.PMP", CameraFile(2));
  // The bytes are a perfect copy of picture 3; the extension alone keeps cell 3 empty.
  Write("75NE07K.htm", JpegOf(CameraFile(3), 3));  // a page name holds no picture
  Write("DSCINDEX.htm", Bytes(200, 'x'));

  const FolderInventory inventory = Take();
  ASSERT_TRUE(inventory.Has(CellNumber(1)));
  EXPECT_EQ(inventory.cells[CellNumber(1)].file, "holiday.jpg");
  EXPECT_EQ(inventory.cells[CellNumber(1)].format, PictureFormat::Jpeg);
  ASSERT_TRUE(inventory.Has(CellNumber(2)));
  EXPECT_EQ(inventory.cells[CellNumber(2)].file, "old copy.PMP");
  EXPECT_EQ(inventory.cells[CellNumber(2)].format, PictureFormat::Camera);
  EXPECT_FALSE(inventory.Has(CellNumber(3)));
}

TEST_F(FolderInventoryTest, CellNumberInTheCommentIsNotCompared) {
  // Copied when the picture was in cell 7; two pictures before it have been
  // deleted on the camera since.
  Write("75NE07K.jpg", JpegOf(CameraFile(1), 7));
  // The copy's comment says cell 7 and the table says cell 5. The rest of the text and the size
  // agree, and that must be enough.
  List(5, CameraFile(1));
  const FolderInventory inventory = Take();
  ASSERT_TRUE(inventory.Has(CellNumber(5)));
  EXPECT_EQ(inventory.cells[CellNumber(5)].file, "75NE07K.jpg");
}

// Files that look like a copy of the picture of cell 1 but are not, each
// alone in the folder.
struct NearMiss {
  // Names the case in failure messages, since all cases share one check.
  const char* what;
  std::function<void(const std::string& folder)> make;
};

void WriteTo(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes Changed(Bytes bytes, std::size_t at, std::uint8_t value) {
  // Works on its own copy, so the caller's bytes stay intact for the next case. `at` is not
  // checked and must lie inside the bytes.
  bytes[at] = value;
  return bytes;
}

TEST_F(FolderInventoryTest, NearMissesHoldNoPicture) {
  const Bytes camera = CameraFile(1);
  const Bytes jpeg = JpegOf(camera, 1);
  const testing::TempFolder elsewhere("inventory-elsewhere");  // outside the folder
  Bytes longer = jpeg;
  longer.push_back(0);
  // Offsets in the JPEG: the JFIF version ends at byte 12, the low byte of the comment length is
  // 23, the 94 characters of text run from 29 to 122, and 123 is the first byte after them. So 29
  // + 60 falls in the edit stamp, which starts at character 47. The FIFO case also shows that the
  // scan does not wait on one: opening it for reading would normally block without a writer.
  const NearMiss cases[] = {
      {"a JPEG one byte longer", [&](const std::string& f) { WriteTo(f + "/a.jpg", longer); }},
      {"a JPEG one byte shorter",
       [&](const std::string& f) { WriteTo(f + "/a.jpg", Bytes(jpeg.begin(), jpeg.end() - 1)); }},
      {"a JPEG whose text differs in the edit stamp",
       [&](const std::string& f) { WriteTo(f + "/a.jpg", Changed(jpeg, 29 + 60, '9')); }},
      {"a JPEG whose text differs in its first character",
       [&](const std::string& f) { WriteTo(f + "/a.jpg", Changed(jpeg, 29, '8')); }},
      {"a JPEG of another JFIF version",
       [&](const std::string& f) { WriteTo(f + "/a.jpg", Changed(jpeg, 12, 0x01)); }},
      {"a JPEG whose comment ends otherwise",
       [&](const std::string& f) { WriteTo(f + "/a.jpg", Changed(jpeg, 123, 0x00)); }},
      {"a JPEG with another comment length",
       [&](const std::string& f) { WriteTo(f + "/a.jpg", Changed(jpeg, 23, 0x69)); }},
      {"a JPEG cut short after 100 bytes",
       [&](const std::string& f) {
         // Byte 100 lies inside the comment, so the header ends after 71 of the 94 text
         // characters.
         WriteTo(f + "/a.jpg", Bytes(jpeg.begin(), jpeg.begin() + 100));
       }},
      {"a camera file with one record byte the text does not show",
       [&](const std::string& f) { WriteTo(f + "/a.pmp", Changed(camera, 100, 0x7C)); }},
      {"a camera file one byte shorter",
       [&](const std::string& f) {
         WriteTo(f + "/a.pmp", Bytes(camera.begin(), camera.end() - 1));
       }},
      {"a link to a copy outside the folder",
       [&](const std::string& f) {
         WriteTo(f + "/.hidden", jpeg);
         // The target's name has no picture extension and a.jpg is just a link to it, so neither
         // may count.
         ASSERT_EQ(::symlink((f + "/.hidden").c_str(), (f + "/a.jpg").c_str()), 0);
       }},
      {"a FIFO",
       [&](const std::string& f) { ASSERT_EQ(::mkfifo((f + "/a.jpg").c_str(), 0600), 0); }},
      {"a copy in a hidden subfolder",
       [&](const std::string& f) {
         fs::create_directory(f + "/.sub");
         WriteTo(f + "/.sub/a.jpg", jpeg);
       }},
      {"a copy four levels of subfolders down",
       [&](const std::string& f) {
         fs::create_directories(f + "/a/b/c/d");
         WriteTo(f + "/a/b/c/d/a.jpg", jpeg);
       }},
      {"a copy in a folder reached through a link",
       [&](const std::string& f) {
         WriteTo(elsewhere / "a.jpg", jpeg);
         // The copy lies outside `folder_` and the link is its sole way in, so finding it would
         // mean the scan had followed a linked folder.
         ASSERT_EQ(::symlink(elsewhere.Path().c_str(), (f + "/sub").c_str()), 0);
       }},
      {"a copy under another extension",
       [&](const std::string& f) { WriteTo(f + "/a.jpeg", jpeg); }},
  };
  List(1, camera);
  for (const NearMiss& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the folder so that no earlier case can influence this one. remove_all deletes a link
    // itself and not its target.
    for (const auto& entry : fs::directory_iterator(folder_)) fs::remove_all(entry.path());
    c.make(folder_);
    EXPECT_FALSE(Take().Has(CellNumber(1)));
  }
}

TEST_F(FolderInventoryTest, OnlyListedCellsAreLookedFor) {
  const Bytes camera = CameraFile(1);
  List(1, camera);
  // The record from List stays in place; with just the number cleared, two perfect copies in the
  // folder must still be ignored.
  table_[CellNumber(1)].number = kNoPicture;  // the entries of an earlier listing
  Write("a.jpg", JpegOf(camera, 1));
  Write("a.pmp", camera);
  EXPECT_FALSE(Take().Has(CellNumber(1)));
}

TEST_F(FolderInventoryTest, AFileStandsForOneCellOnly) {
  // Two shots in the same second with the same settings: the same text and
  // size in both cells.
  const Bytes camera = CameraFile(1);
  List(1, camera);
  List(2, camera);
  // Either cell could claim this file. The lower cell gets it, and the other must stay empty
  // instead of sharing it.
  Write("first.jpg", JpegOf(camera, 1));
  FolderInventory inventory = Take();
  EXPECT_EQ(inventory.cells[CellNumber(1)].file, "first.jpg");
  EXPECT_FALSE(inventory.Has(CellNumber(2)));

  Write("second.jpg", JpegOf(camera, 2));
  inventory = Take();
  EXPECT_EQ(inventory.cells[CellNumber(1)].file, "first.jpg");
  EXPECT_EQ(inventory.cells[CellNumber(2)].file, "second.jpg");
}

TEST_F(FolderInventoryTest, PreferredFormatThenFirstNameOfSeveralCopies) {
  const Bytes camera = CameraFile(1);
  List(1, camera);
  Write("75NE07K.jpg", JpegOf(camera, 1));
  // Sorts before the plain name, because '-' comes before '.' in ASCII, so it is the first of the
  // two JPEG copies.
  Write("75NE07K-1.jpg", JpegOf(camera, 1));
  Write("75NE07K.pmp", camera);
  EXPECT_EQ(Take(PictureFormat::Jpeg).cells[CellNumber(1)].file, "75NE07K-1.jpg");
  EXPECT_EQ(Take(PictureFormat::Camera).cells[CellNumber(1)].file, "75NE07K.pmp");
}

TEST_F(FolderInventoryTest, AsManyCellsAsPossibleFindAFile) {
  // Cells 1 and 2 show the same text, but their records differ in a byte
  // the text does not show: the JPEG copy could be either's, the camera file
  // is only cell 2's.
  const Bytes camera = CameraFile(1);
  const Bytes other = Changed(camera, 100, 0x7C);
  List(1, camera);
  List(2, other);
  Write("a.jpg", JpegOf(camera, 1));
  Write("b.pmp", other);
  // Handing a.jpg to cell 2, which it also fits, would leave cell 1 with nothing. Filling both
  // cells outweighs the preferred format, so the result is the same for either.
  for (const PictureFormat preferred : {PictureFormat::Jpeg, PictureFormat::Camera}) {
    const FolderInventory inventory = Take(preferred);
    EXPECT_EQ(inventory.cells[CellNumber(1)].file, "a.jpg");
    EXPECT_EQ(inventory.cells[CellNumber(2)].file, "b.pmp");
  }
}

TEST_F(FolderInventoryTest, FolderNotYetMadeHoldsNothing) {
  List(1, CameraFile(1));
  // "new" is never created. The scan still counts as successful, with no cell filled.
  const FolderInventory inventory = TakeFolderInventory(Path("new"), table_, PictureFormat::Jpeg);
  EXPECT_TRUE(inventory.scan);
  EXPECT_FALSE(inventory.Has(CellNumber(1)));
}

TEST_F(FolderInventoryTest, UnreadableFolderSaysWhy) {
  List(1, CameraFile(1));
  Write("plain", JpegOf(CameraFile(1), 1));
  // The path is a regular file where a folder is expected. Its bytes would match cell 1, but the
  // scan must fail with a reason and fill no cell.
  const FolderInventory inventory = TakeFolderInventory(Path("plain"), table_, PictureFormat::Jpeg);
  EXPECT_FALSE(inventory.scan);
  EXPECT_FALSE(inventory.scan.detail.empty());
  EXPECT_FALSE(inventory.Has(CellNumber(1)));
}

}  // namespace
}  // namespace tovrex
