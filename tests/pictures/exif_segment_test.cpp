/*
 * Checks that the Exif segment made from a picture's record can be read back by independent
 * readers and does not disturb the JPEG around it. The in-memory tests turn an information text
 * into a record, build a JPEG header, insert the segment and parse the result with libexif. The
 * insertion tests compare the bytes before and after, refusals included. The fixture tests have
 * the emulator dump camera files, convert them the way a download does, and hand the results to
 * identify, exiv2 and the folder inventory. On both routes the JPEG header must be in place before
 * the segment can go in.
 */
#include "pictures/exif_segment.h"

#include <gtest/gtest.h>
#include <libexif/exif-data.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "camera/picture_record.h"
#include "pictures/folder_inventory.h"
#include "pictures/jpeg_header.h"
#include "support/cells.h"
#include "support/emulator_process.h"
#include "support/fake_camera.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

// The worked picture: shot 97/05/23 14:07:41, STD, text A to S, 1/60, no flash.
const std::string kInfo =
    "97/05/23(14:07:41) STD ABCDEFGHIJKLMNOPQRSEDIT:97/05/24(09:00:00)NORMAL   1/60   "
    "Flash-OFF 007";

// libexif counts references. The pointer takes over the one reference that exif_data_new_from_data
// returns, and dropping it frees the data with all its entries.
struct ExifDataDeleter {
  void operator()(ExifData* d) const { exif_data_unref(d); }
};
using ExifPointer = std::unique_ptr<ExifData, ExifDataDeleter>;

// The Exif data a reader finds in a JPEG file's first bytes.
ExifPointer Parse(const Bytes& jpeg) {
  return ExifPointer(exif_data_new_from_data(jpeg.data(), static_cast<unsigned>(jpeg.size())));
}

// The value of a tag as libexif shows it, or nothing when it is not there.
std::optional<std::string> Value(ExifData* data, ExifIfd ifd, ExifTag tag) {
  // The entry stays owned by `data`, so it is not released here and must not be used after `data`
  // is gone.
  ExifEntry* e = exif_content_get_entry(data->ifd[ifd], tag);
  if (e == nullptr) return std::nullopt;
  char text[256];
  // libexif writes into the local buffer and returns a pointer to it, so the text is copied into a
  // string before the buffer goes out of scope.
  return std::string(exif_entry_get_value(e, text, sizeof text));
}

std::optional<ExifRational> Rational(ExifData* data, ExifIfd ifd, ExifTag tag) {
  ExifEntry* e = exif_content_get_entry(data->ifd[ifd], tag);
  // The format is checked before the raw bytes are read: a tag stored in another format counts as
  // missing instead of being misread as two 32-bit numbers.
  if (e == nullptr || e->format != EXIF_FORMAT_RATIONAL) return std::nullopt;
  // Entry data keeps the byte order of the segment it came from, so the order has to be asked of
  // the data and not assumed.
  return exif_get_rational(e->data, exif_data_get_byte_order(data));
}

std::optional<ExifShort> Short(ExifData* data, ExifIfd ifd, ExifTag tag) {
  ExifEntry* e = exif_content_get_entry(data->ifd[ifd], tag);
  // Same guard as in Rational: a flash tag stored in some other format gives nothing, and the
  // comparison in the test then fails.
  if (e == nullptr || e->format != EXIF_FORMAT_SHORT) return std::nullopt;
  return exif_get_short(e->data, exif_data_get_byte_order(data));
}

// The first bytes of a JPEG output file with the segment of `info` inserted.
Bytes FirstBlockWithExif(const std::string& info) {
  Bytes block = JpegHeader(info);
  // These are a quantization table marker and its length, 0x0043 = 67, the kind of segment that
  // follows the header in a real stream.
  block.insert(block.end(), {0xFF, 0xDB, 0x00, 0x43});  // the stream goes on
  // EXPECT and not ASSERT, because a failing ASSERT returns without a value and so does not
  // compile in a function that returns one.
  EXPECT_TRUE(InsertExifSegment(block, ExifSegment(testing::RecordOf(info))));
  return block;
}

// The information text of the worked record with one record byte changed.
std::string InfoWith(std::size_t offset, std::uint8_t code) {
  // The record is the first 160 bytes of the file, so `offset` must be below 160 to have any
  // effect on the decoded text.
  Bytes file = testing::MakeCameraFile(1000);
  file[offset] = code;
  PictureTable t;
  EXPECT_EQ(DecodeInto(t[CellNumber(7)], Bytes(file.begin(), file.begin() + 160), CellNumber(7)),
            ResultOk);
  return t[CellNumber(7)].Text();
}

// Compares each value with the worked text: year 97 becomes 1997, the slashes become colons, and
// 1/60 becomes the rational 1 over 60.
TEST(ExifSegment, TagsOfThePicture) {
  const ExifPointer exif = Parse(FirstBlockWithExif(kInfo));
  ASSERT_TRUE(exif);
  ExifData* d = exif.get();
  EXPECT_EQ(Value(d, EXIF_IFD_0, EXIF_TAG_MAKE), "SONY");
  EXPECT_EQ(Value(d, EXIF_IFD_0, EXIF_TAG_MODEL), "DSC-F1");
  EXPECT_EQ(Value(d, EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION), "ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(Value(d, EXIF_IFD_0, EXIF_TAG_DATE_TIME), "1997:05:23 14:07:41");
  EXPECT_EQ(Value(d, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL), "1997:05:23 14:07:41");
  const auto exposure = Rational(d, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME);
  ASSERT_TRUE(exposure);
  EXPECT_EQ(exposure->numerator, 1u);
  EXPECT_EQ(exposure->denominator, 60u);
  EXPECT_EQ(Short(d, EXIF_IFD_EXIF, EXIF_TAG_FLASH), 0);
  // Looks in the main, Exif and thumbnail directories, so that an orientation tag in any of these
  // three is noticed.
  for (const ExifIfd ifd : {EXIF_IFD_0, EXIF_IFD_EXIF, EXIF_IFD_1}) {
    EXPECT_FALSE(Value(d, ifd, EXIF_TAG_ORIENTATION)) << ifd;
  }
}

TEST(ExifSegment, ExposureTimeOfEachShutterSpeed) {
  // Record byte 103 holds the shutter code. Exif wants whole numbers, so 1/7.5 s, code 0x23, has
  // to come out as 2/15.
  const struct {
    std::uint8_t code;
    unsigned numerator, denominator;
  } cases[] = {{0x23, 2, 15},  {0x87, 1, 15},  {0xEB, 1, 30},  {0x4F, 1, 60},
               {0x98, 1, 100}, {0x1D, 1, 250}, {0x81, 1, 500}, {0xE5, 1, 1000}};
  for (const auto& c : cases) {
    const ExifPointer exif = Parse(FirstBlockWithExif(InfoWith(103, c.code)));
    ASSERT_TRUE(exif);
    const auto exposure = Rational(exif.get(), EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME);
    ASSERT_TRUE(exposure) << int(c.code);
    EXPECT_EQ(exposure->numerator, c.numerator) << int(c.code);
    EXPECT_EQ(exposure->denominator, c.denominator) << int(c.code);
  }
  // Codes outside the table above give no exposure time at all. The make is still checked, to show
  // that one tag is left out and not the whole segment.
  for (const std::uint8_t automatic : {0x00, 0x24, 0xFF}) {
    const ExifPointer exif = Parse(FirstBlockWithExif(InfoWith(103, automatic)));
    ASSERT_TRUE(exif);
    EXPECT_FALSE(Rational(exif.get(), EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME)) << int(automatic);
    EXPECT_EQ(Value(exif.get(), EXIF_IFD_0, EXIF_TAG_MAKE), "SONY");
  }
}

TEST(ExifSegment, FlashFiredOrNot) {
  // Record byte 118 holds the flash code. Just 0x01 gives the Exif value 1, fired; the other codes
  // tried here, 0xFF among them, give 0.
  for (const auto& [code, fired] : {std::pair{0x01, 1}, {0x00, 0}, {0x02, 0}, {0xFF, 0}}) {
    const ExifPointer exif = Parse(FirstBlockWithExif(InfoWith(118, code)));
    ASSERT_TRUE(exif);
    EXPECT_EQ(Short(exif.get(), EXIF_IFD_EXIF, EXIF_TAG_FLASH), fired) << code;
  }
}

TEST(ExifSegment, StampOfNoRealDateGivesNoDates) {
  std::string info = kInfo;
  // Characters 3 and 4 are the month, so the stamp becomes 97/13/23. Both date tags must then be
  // left out while the model stays.
  info.replace(3, 2, "13");  // month 13
  const ExifPointer exif = Parse(FirstBlockWithExif(info));
  ASSERT_TRUE(exif);
  EXPECT_FALSE(Value(exif.get(), EXIF_IFD_0, EXIF_TAG_DATE_TIME));
  EXPECT_FALSE(Value(exif.get(), EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL));
  EXPECT_EQ(Value(exif.get(), EXIF_IFD_0, EXIF_TAG_MODEL), "DSC-F1");
}

TEST(ExifSegment, YearOfTheNewCentury) {
  std::string info = kInfo;
  // The text has two year digits, so the century is worked out: 03 gives 2003, where 97 gives 1997
  // in the tests above.
  info.replace(0, 2, "03");
  const ExifPointer exif = Parse(FirstBlockWithExif(info));
  ASSERT_TRUE(exif);
  EXPECT_EQ(Value(exif.get(), EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL), "2003:05:23 14:07:41");
}

TEST(ExifSegment, RecordTextBeyondAsciiIsShownAsQuestionMarks) {
  std::string info = kInfo;
  // The picture's text fills characters 23 to 41 of the information text, so 23 and 24 stand for A
  // and B and 41 for S. Every replaced character gives one question mark, which keeps the length
  // at 19. An unreplaced NUL would end the Exif string at once.
  info[23] = '\0';
  info[24] = static_cast<char>(0x83);  // a Shift-JIS lead byte
  info[41] = '\x7F';
  const ExifPointer exif = Parse(FirstBlockWithExif(info));
  ASSERT_TRUE(exif);
  EXPECT_EQ(Value(exif.get(), EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION), "??CDEFGHIJKLMNOPQR?");
}

TEST(ExifSegment, TextOfAnotherLengthGivesNoSegment) {
  // No record, so nothing to make a segment of.
  EXPECT_FALSE(ParseInfoText(""));
  // The information text is exactly 94 characters long. This is one short, the next one too long.
  EXPECT_FALSE(ParseInfoText(kInfo.substr(0, 93)));
  EXPECT_FALSE(ParseInfoText(kInfo + " "));
  EXPECT_FALSE(ExifSegment(testing::RecordOf(kInfo)).empty());
}

TEST(InsertExifSegment, GoesRightAfterTheJfifSegment) {
  Bytes block = JpegHeader(kInfo);
  // The filler wraps at 256 (i = 37 gives 259, stored as 3), but its 40 bytes all differ, so a
  // lost, doubled or moved byte shows up in the comparisons below.
  for (int i = 0; i < 40; ++i) block.push_back(static_cast<std::uint8_t>(i * 7));
  const Bytes original = block;
  const Bytes segment = ExifSegment(testing::RecordOf(kInfo));
  ASSERT_GT(segment.size(), 4u);
  EXPECT_EQ(Bytes(segment.begin(), segment.begin() + 2), (Bytes{0xFF, 0xE1}));
  // A JPEG segment length is big-endian and counts its own two bytes but not the marker. A segment
  // of 300 bytes would store 298, that is 0x01 0x2A.
  EXPECT_EQ(std::size_t{segment[2]} << 8 | segment[3], segment.size() - 2);
  // The explicit length 6 is needed, since a string made from the literal alone would stop at the
  // first of the two NULs.
  EXPECT_EQ(std::string(segment.begin() + 4, segment.begin() + 10), std::string("Exif\0\0", 6));

  ASSERT_TRUE(InsertExifSegment(block, segment));
  ASSERT_EQ(block.size(), original.size() + segment.size());
  // 20 bytes are the two of the start marker plus the 18 of the JFIF segment. They must stay
  // first, and what followed them must come unchanged after the new segment.
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 20),
            Bytes(original.begin(), original.begin() + 20));
  EXPECT_EQ(Bytes(block.begin() + 20, block.begin() + 20 + segment.size()), segment);
  EXPECT_EQ(Bytes(block.begin() + 20 + segment.size(), block.end()),
            Bytes(original.begin() + 20, original.end()));
}

// Three refusals: a block with no JPEG header, a block one byte short of the 20 that precede the
// insertion point, and an empty segment. Each returns false and must leave the block as it was.
TEST(InsertExifSegment, BlockWithoutTheHeaderIsLeftAlone) {
  const Bytes segment = ExifSegment(testing::RecordOf(kInfo));
  Bytes camera = testing::MakeCameraFile(1000);  // a first block not converted
  const Bytes cameraBefore = camera;
  EXPECT_FALSE(InsertExifSegment(camera, segment));
  EXPECT_EQ(camera, cameraBefore);
  const Bytes full = JpegHeader(kInfo);
  Bytes shortBlock(full.begin(), full.begin() + 19);
  EXPECT_FALSE(InsertExifSegment(shortBlock, segment));
  EXPECT_EQ(shortBlock.size(), 19u);
  Bytes header = JpegHeader(kInfo);
  EXPECT_FALSE(InsertExifSegment(header, Bytes{}));
  EXPECT_EQ(header, JpegHeader(kInfo));
}

// ---- Real pictures, read by the tools photo programs are built on.

struct ToolRun {
  // Stays -1 when the command could not be started or did not exit normally, which no real exit
  // code can equal.
  int status = -1;
  std::string output;
};

ToolRun RunTool(const std::string& command) {
  ToolRun run;
  // Error output is merged in, so that a tool's complaints appear in the failure messages and also
  // upset the exact comparisons of output.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  // pclose returns a wait status, not an exit code, so it must be unpacked first; a shell killed
  // by a signal gives -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The shell's own lookup exits with 0 when it finds the name. Tests use this to skip, not fail, on
// machines without the tool.
bool HasTool(const std::string& name) { return RunTool("command -v " + name).status == 0; }

class ExifOnRealPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    // The camera files get a subfolder of their own, apart from the JPEG files that WriteJpeg puts
    // directly in `folder_`.
    fs::create_directory(folder_ + "/camera");
    // The emulator writes its generated pictures, each a real JPEG stream.
    EmulatorProcess emulator({"--pictures", "8", "--dump", folder_ + "/camera"});
  }
  Bytes CameraFile(int number) const {
    char name[32];
    // The number is padded to three digits: picture 2 is read from /camera/PSN00002.PMP. A file
    // that cannot be opened gives empty bytes.
    std::snprintf(name, sizeof name, "/camera/PSN00%03d.PMP", number);
    std::ifstream in(folder_ + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // Writes the JPEG output of camera picture `number` listed in cell
  // `cell`, with the Exif segment when `exif`, as the download writes it:
  // the first 1024-byte block converted, the rest unchanged.
  std::string WriteJpeg(int number, int cell, bool exif) {
    const Bytes camera = CameraFile(number);
    EXPECT_GT(camera.size(), 1024u);
    EXPECT_EQ(DecodeInto(table_[CellNumber(cell)], Bytes(camera.begin(), camera.begin() + 160),
                         CellNumber(cell)),
              ResultOk);
    // The inventory looks for listed cells, and a cell counts as listed through its picture
    // number, so decoding the record is not enough.
    table_[CellNumber(cell)].number = number;
    Bytes first(camera.begin(), camera.begin() + 1024);
    // The header has to go in before the Exif segment, because InsertExifSegment refuses a block
    // that does not begin with it.
    EXPECT_TRUE(InsertJpegHeader(first, table_[CellNumber(cell)].Text()));
    if (exif) {
      EXPECT_TRUE(InsertExifSegment(first, ExifSegment(*table_[CellNumber(cell)].record)));
    }
    const std::string path =
        folder_ + "/" + std::to_string(number) + (exif ? "-exif" : "-plain") + ".jpg";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(first.data()),
              static_cast<std::streamsize>(first.size()));
    // The rest is taken from the camera's bytes at 1024, whatever size `first` has grown to with
    // the segment. Taking it from the end of `first` would lose picture data.
    out.write(reinterpret_cast<const char*>(camera.data()) + 1024,
              static_cast<std::streamsize>(camera.size() - 1024));
    return path;
  }

  // Must be declared before `folder_`, which is initialized from it; members are set up in order
  // of declaration.
  testing::TempFolder temp_{"exif"};
  std::string folder_ = temp_.String();
  PictureTable table_;
};

TEST_F(ExifOnRealPictures, IdentifyReadsTheShotTimeAndTheFileStillDecodes) {
  if (!HasTool("identify")) GTEST_SKIP() << "identify (ImageMagick) is not installed";
  // Picture 1 of the emulator: shot 97/05/24 16:20:48.
  const std::string path = WriteJpeg(1, 1, true);
  const ToolRun date = RunTool("identify -format '%[EXIF:DateTimeOriginal]' '" + path + "'");
  EXPECT_EQ(date.status, 0) << date.output;
  EXPECT_EQ(date.output, "1997:05:24 16:20:48");
  // %# is a digest of the pixels: the whole stream is decoded for it.
  const std::string decode = "identify -regard-warnings -format '%w %h %#' '";
  // `decode` leaves a quote open, and it is closed after the path. Equal output for both files
  // means the same size and pixel digest, so the segment changed nothing that is decoded.
  const ToolRun withExif = RunTool(decode + path + "'");
  const ToolRun without = RunTool(decode + WriteJpeg(1, 1, false) + "'");
  EXPECT_EQ(withExif.status, 0) << withExif.output;
  EXPECT_EQ(without.status, 0) << without.output;
  EXPECT_EQ(withExif.output, without.output);
  EXPECT_EQ(withExif.output.substr(0, 8), "160 120 ");
}

// "Exif.Image.Make   Ascii   5  SONY" lines: the value of each key.
std::map<std::string, std::string> Exiv2Values(const std::string& output) {
  std::map<std::string, std::string> values;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string key, type, count, value;
    fields >> key >> type >> count;
    // The first three fields contain no blanks, but the value may, so it is the rest of the line:
    // "Exif.Photo.Flash  Short  1  No flash" gives "No flash".
    std::getline(fields >> std::ws, value);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    values[key] = value;
  }
  return values;
}

TEST_F(ExifOnRealPictures, Exiv2ShowsEveryTag) {
  if (!HasTool("exiv2")) GTEST_SKIP() << "exiv2 is not installed";
  // Picture 7 of the emulator: shot 97/05/31 05:39:30, shutter 1/7.5, no flash.
  const ToolRun run = RunTool("exiv2 -pt '" + WriteJpeg(7, 3, true) + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  std::map<std::string, std::string> tags = Exiv2Values(run.output);
  // A key that exiv2 did not print reads as an empty string here, so a missing tag fails the
  // comparison. The text names picture 7 although it is listed in cell 3.
  EXPECT_EQ(tags["Exif.Image.ImageDescription"], "SONY DSC-F1 No.007") << run.output;
  EXPECT_EQ(tags["Exif.Image.Make"], "SONY");
  EXPECT_EQ(tags["Exif.Image.Model"], "DSC-F1");
  EXPECT_EQ(tags["Exif.Image.DateTime"], "1997:05:31 05:39:30");
  EXPECT_EQ(tags["Exif.Photo.DateTimeOriginal"], "1997:05:31 05:39:30");
  EXPECT_EQ(tags["Exif.Photo.Flash"], "No flash");
  EXPECT_FALSE(tags["Exif.Photo.ExposureTime"].empty()) << run.output;
  EXPECT_EQ(run.output.find("Orientation"), std::string::npos) << run.output;
}

TEST_F(ExifOnRealPictures, CopyWithExifCountsAsInTheFolder) {
  const std::string path = WriteJpeg(2, 4, true);
  // The camera file in the subfolder matches cell 4 as well. JPEG is preferred, so the JPEG copy
  // has to be the one reported as `file`.
  const FolderInventory inventory = TakeFolderInventory(folder_, table_, PictureFormat::Jpeg);
  ASSERT_TRUE(inventory.Has(CellNumber(4)));
  EXPECT_EQ(inventory.cells[CellNumber(4)].file, fs::path(path).filename().string());

  EXPECT_EQ(inventory.cells[CellNumber(4)].jpeg, fs::path(path).filename().string());

  // One byte more or less in the stream is another file. (The emulator's
  // own camera file, in a subfolder, still holds the picture.)
  fs::resize_file(path, fs::file_size(path) + 1);
  const FolderInventory after = TakeFolderInventory(folder_, table_, PictureFormat::Jpeg);
  EXPECT_TRUE(after.cells[CellNumber(4)].jpeg.empty());
  EXPECT_EQ(after.cells[CellNumber(4)].camera, "camera/PSN00002.PMP");
}

}  // namespace
}  // namespace tovrex
