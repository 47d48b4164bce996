// The camera's pictures read again and compared with their files in the
// output folder (tovrex-cli verify --device).
#include "pictures/camera_compare.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "camera/picture_record.h"
#include "pictures/download.h"
#include "support/cells.h"
#include "support/counting_event_pump.h"
#include "support/errors.h"
#include "support/fake_camera.h"
#include "support/fake_serial_port.h"
#include "support/manual_clock.h"
#include "support/scripted_messages.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;
using testing::MakeCameraFile;

// Copying is only preparation here, so the observer's default methods, which ignore each event,
// are enough.
class NoDownloadView final : public DownloadObserver {};

// Keeps the cells in the order in which the comparison reports them as read.
class ReadsSeen final : public ComparisonObserver {
 public:
  void PictureRead(CellNumber cell) override { cells.push_back(cell); }
  std::vector<CellNumber> cells;
};

// Sets up a fake camera with three pictures and a table listing them. A test calls Copy to fill
// the folder, may then damage files or the camera's replies, and calls Compare; Reads then tells
// how often that comparison opened a picture on the camera.
class CameraCompare : public ::testing::Test {
 protected:
  void SetUp() override {
    clock.SetDateTime({1997, 5, 23, 14, 7, 41});
    // Three pictures of the camera, each shot a day after the one before.
    for (int cell = 1; cell <= 3; ++cell) {
      // Cell 1 gets 3500 bytes shot on 21 May, cell 2 gets 4000 on the 22nd and cell 3 gets 4500
      // on the 23rd. Different sizes and dates keep the pictures from being taken for one another.
      const Bytes file = MakeCameraFile(3000 + cell * 500, static_cast<std::uint8_t>(0x20 + cell),
                                        {97, 5, static_cast<std::uint8_t>(20 + cell), 10, 0, 0});
      camera.AddPicture(100 + cell, file);
      Picture& picture = table[CellNumber(cell)];
      picture.number = 100 + cell;
      // The record is decoded from the first 160 bytes of the file, so the table's listing agrees
      // with what the camera will send.
      ASSERT_EQ(DecodeInto(picture, Bytes(file.begin(), file.begin() + 160), CellNumber(cell)),
                ResultOk);
    }
  }

  // Copies the picture of `cell` into the folder as the download does.
  std::string Copy(int cell, bool jpeg, bool cameraFileToo = false, bool exif = false) {
    NoDownloadView view;
    std::chrono::seconds timeout{5};
    std::string written;
    DownloadContext c{link,  table,    folder,  jpeg ? PictureFormat::Jpeg : PictureFormat::Camera,
                      false, 1,        timeout, written,
                      clock, messages, view,    exif};
    c.cameraFileToo = cameraFileToo;
    // Day and cell form the path, so cell 1 lands in 21/001.jpg or 21/001.pmp and the tests can
    // name files without asking for them.
    c.namePattern = "%d/%c";
    // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void.
    EXPECT_EQ(DownloadPicture(c, CellNumber(cell)), ResultOk);
    return written;
  }
  CameraComparison Compare() {
    // Copy has already opened the pictures once. Marking the position here keeps those opens out
    // of Reads, which would otherwise report 2 for a picture copied and compared once.
    from = camera.Commands().size();
    ComparisonContext c{link, table, folder, 1, messages, reads};
    return CompareWithCamera(c);
  }
  int Reads(int number) const {
    // The two zeros fill the number up to five digits, which works for the three-digit numbers 101
    // to 103 used here.
    const std::string open = "open /PIC_CAM/PIC00000/PSN00" + std::to_string(number) + ".PMP";
    const auto& c = camera.Commands();
    return static_cast<int>(
        std::count(c.begin() + static_cast<std::ptrdiff_t>(from), c.end(), open));
  }
  // Changes one bit in place, so the size stays the same and only the content can give the change
  // away. Opening for both input and output keeps the file from being truncated, and the second
  // seek returns to the byte just read.
  void Flip(const std::string& path, std::int64_t at) {
    std::fstream f(folder + "/" + path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(at);
    const char c = static_cast<char>(f.get());
    f.seekp(at);
    f.put(static_cast<char>(c ^ 0x01));
  }

  // Members are built in the order declared: the port needs the clock, the camera needs the port,
  // the link needs port, pump and clock, and folder needs temp. Reordering them would hand out
  // unbuilt objects.
  testing::ManualClock clock;
  testing::FakeSerialPort port{clock};
  testing::FakeCamera camera{port};
  testing::CountingEventPump pump;
  testing::ScriptedMessages messages;
  CameraLink link{port, pump, clock};
  PictureTable table;
  ReadsSeen reads;
  testing::TempFolder temp{"compare"};
  std::string folder = temp.String();
  std::size_t from = 0;  // the camera's commands before the comparison
};

TEST_F(CameraCompare, AnUnchangedFolderIsTheSameAndEachPictureIsReadOnce) {
  Copy(1, true, true);
  Copy(2, false);
  Copy(3, true, false, true);  // with an Exif segment
  const CameraComparison c = Compare();
  ASSERT_TRUE(c.folder) << c.folder.detail;
  EXPECT_FALSE(c.failure);
  ASSERT_EQ(c.pictures.size(), 3u);
  for (const PictureComparison& p : c.pictures) {
    EXPECT_EQ(p.match, PictureMatch::Same) << "cell " << p.cell.Number();
  }
  ASSERT_EQ(c.pictures[0].files.size(), 2u);
  EXPECT_EQ(c.pictures[0].files[0].path, "21/001.jpg");
  EXPECT_EQ(c.pictures[0].files[1].path, "21/001.pmp");
  EXPECT_TRUE(c.onlyInFolder.empty());
  // Cell 1 has two files in the folder, yet one read of the camera serves both.
  EXPECT_EQ(Reads(101), 1);
  EXPECT_EQ(Reads(102), 1);
  EXPECT_EQ(Reads(103), 1);
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(CameraCompare, AFlippedByteInTheStreamDiffersAndNamesItsFile) {
  Copy(1, true, true);
  Copy(2, false);
  // Byte 2000 lies well past the 126-byte JPEG header, in the part taken over from the camera
  // file. The camera file of the same cell is left alone, so one differing file is enough to make
  // the whole picture differ.
  Flip("21/001.jpg", 2000);
  Flip("22/002.pmp", 3400);  // its last byte
  const CameraComparison c = Compare();
  ASSERT_EQ(c.pictures.size(), 3u);
  EXPECT_EQ(c.pictures[0].match, PictureMatch::Differs);
  ASSERT_EQ(c.pictures[0].files.size(), 2u);
  EXPECT_FALSE(c.pictures[0].files[0].same);  // the JPEG file
  EXPECT_TRUE(c.pictures[0].files[1].same);   // the camera file
  EXPECT_EQ(c.pictures[1].match, PictureMatch::Differs);
  EXPECT_EQ(c.pictures[2].match, PictureMatch::NotInFolder);
  EXPECT_EQ(Reads(103), 0) << "a picture without files is not read";
}

TEST_F(CameraCompare, AFileCutShortOrLongerDiffers) {
  Copy(1, false);
  Copy(2, true);
  fs::resize_file(folder + "/21/001.pmp", 3200);
  {
    // The inner block closes the stream, so the extra byte is on disk before the comparison
    // starts.
    std::ofstream longer(folder + "/22/002.jpg", std::ios::binary | std::ios::app);
    longer << 'x';
  }
  const CameraComparison c = Compare();
  // Their first bytes no longer match the listing's sizes: neither is taken
  // for the picture, both are only in the folder.
  EXPECT_EQ(c.pictures[0].match, PictureMatch::NotInFolder);
  EXPECT_EQ(c.pictures[1].match, PictureMatch::NotInFolder);
  EXPECT_EQ(c.onlyInFolder, (std::vector<std::string>{"21/001.pmp", "22/002.jpg"}));
}

TEST_F(CameraCompare, FilesOfNoPictureOfTheCameraAreOnlyInTheFolder) {
  Copy(1, true);
  std::ofstream(folder + "/holiday.jpg", std::ios::binary) << "a picture from elsewhere";
  // With its cell emptied, picture 101 drops out of the result, which then starts at cell 2, and
  // its copy counts as a file of no picture.
  table[CellNumber(1)].number = kNoPicture;  // deleted on the camera since
  const CameraComparison c = Compare();
  EXPECT_EQ(c.onlyInFolder, (std::vector<std::string>{"21/001.jpg", "holiday.jpg"}));
  ASSERT_EQ(c.pictures.size(), 2u);
  EXPECT_EQ(c.pictures[0].cell, CellNumber(2));
}

TEST_F(CameraCompare, AFailingLinkStopsWithItsMessage) {
  Copy(1, true);
  Copy(2, true);
  // Set only after both copies are made, or the wrong lengths would spoil the download of cell 2
  // instead of the comparison.
  camera.SetWrongLength(102, 3);
  const CameraComparison c = Compare();
  EXPECT_EQ(c.failure, LinkError(ResultLength));
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].text, "**E20**\r\nInvalid data length.");
  // The picture whose read failed gets no entry of its own; only cell 1, finished before it, is
  // reported.
  ASSERT_EQ(c.pictures.size(), 1u) << "the pictures before it are compared";
  EXPECT_EQ(c.pictures[0].match, PictureMatch::Same);
}

}  // namespace
}  // namespace tovrex
