#include "pictures/download.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "camera/picture_record.h"
#include "common/file_errors.h"
#include "photoindex/picture_page.h"
#include "pictures/jpeg_header.h"
#include "support/counting_event_pump.h"
#include "support/fake_camera.h"
#include "support/fake_serial_port.h"
#include "support/manual_clock.h"
#include "support/scripted_messages.h"
#include "support/small_tmpfs.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;
using testing::MakeCameraFile;

class RecordingDownloadView final : public DownloadObserver {
 public:
  void OutputNamed(int, const std::string& file) override { names.push_back(file); }
  void BytesDone(int, std::int64_t received, std::int32_t) override {
    progress.push_back(received);
    if (onProgress) onProgress(received);
  }
  void PictureSaved(const SavedPicture& saved) override {
    copied.push_back(saved.cell);
    pages.push_back(saved.page);
    if (onCopied) onCopied();
  }

  std::vector<std::string> names;
  std::vector<std::string> pages;
  std::vector<std::int64_t> progress;
  std::vector<int> copied;
  std::function<void(std::int64_t)> onProgress;
  std::function<void()> onCopied;
};

Bytes ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

constexpr int kCell = 3;
constexpr int kPicture = 12;

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("tovrex-download-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    clock.SetDateTime({1997, 5, 23, 14, 7, 41});
    Use(MakeCameraFile(5000));
  }
  void TearDown() override { fs::remove_all(folder); }

  // The camera holds `file` as picture kPicture, listed in cell kCell.
  void Use(Bytes file) {
    cameraFile = std::move(file);
    camera.AddPicture(kPicture, cameraFile);
    table.PictureNumber[kCell] = kPicture;
    ASSERT_EQ(
        DecodePictureRecord(Bytes(cameraFile.begin(), cameraFile.begin() + 160), kCell, table),
        ResultOk);
  }

  ResultCode Download(bool jpeg = true, bool html = false, std::string where = {}) {
    DownloadContext c{link,
                      table,
                      where.empty() ? folder.string() : where,
                      jpeg,
                      html,
                      1,
                      dataTimeout,
                      outputFileName,
                      clock,
                      messages,
                      view};
    return DownloadPicture(c, kCell);
  }

  int Count(const std::string& command) const {
    const auto& c = camera.Commands();
    return static_cast<int>(std::count(c.begin(), c.end(), command));
  }

  testing::ManualClock clock;
  testing::FakeSerialPort port{clock};
  testing::FakeCamera camera{port};
  testing::CountingEventPump pump;
  testing::ScriptedMessages messages;
  CameraLink link{port, pump, clock};
  PictureTable table;
  RecordingDownloadView view;
  fs::path folder;
  Bytes cameraFile;
  int dataTimeout = 15;
  std::string outputFileName;
};

TEST_F(DownloadTest, JpegFileHasTheHeaderAndTheRestOfTheCameraFile) {
  ASSERT_EQ(Download(), ResultOk);
  EXPECT_EQ(outputFileName, "75NE07K.jpg");
  const Bytes written = ReadFile(folder / "75NE07K.jpg");
  ASSERT_EQ(written.size(), cameraFile.size());
  EXPECT_EQ(Bytes(written.begin(), written.begin() + 126),
            JpegHeader(table.PictureInfoText[kCell]));
  EXPECT_EQ(std::string(written.begin() + 24, written.begin() + 29), "SHOT:");
  EXPECT_EQ(Bytes(written.begin() + 126, written.end()),
            Bytes(cameraFile.begin() + 126, cameraFile.end()));
  EXPECT_EQ(view.names.back(), "75NE07K.jpg");
  EXPECT_EQ(view.progress.back(), static_cast<std::int64_t>(cameraFile.size()));
  EXPECT_EQ(view.copied, std::vector<int>{kCell});
  EXPECT_EQ(dataTimeout, 5);
  EXPECT_TRUE(messages.Shown().empty());
  const std::vector<std::string> start{"query /PIC_CAM/PIC00000/PSN00012.PMP", "status",
                                       "open /PIC_CAM/PIC00000/PSN00012.PMP"};
  EXPECT_EQ(std::vector<std::string>(camera.Commands().begin(), camera.Commands().begin() + 3),
            start);
  EXPECT_EQ(Count("read 1024"), 5);  // 5000 bytes
  EXPECT_EQ(camera.Commands().back(), "close");
  // Picture files are opened with a terminating zero after the path.
  EXPECT_EQ(port.Writes()[2][port.Writes()[2].size() - 3], 0x00);
}

TEST_F(DownloadTest, CameraFormatIsTheCameraFileUnchanged) {
  ASSERT_EQ(Download(false), ResultOk);
  EXPECT_EQ(outputFileName, "75NE07K.pmp");
  EXPECT_EQ(ReadFile(folder / "75NE07K.pmp"), cameraFile);
}

TEST_F(DownloadTest, TakenNameGetsTheFirstFreeSuffixAndTheOldFileStays) {
  std::ofstream(folder / "75NE07K.jpg") << "an earlier picture";
  ASSERT_EQ(Download(), ResultOk);
  EXPECT_EQ(outputFileName, "75NE07K-1.jpg");
  EXPECT_EQ(view.names.back(), "75NE07K-1.jpg");
  const Bytes old = ReadFile(folder / "75NE07K.jpg");
  EXPECT_EQ(std::string(old.begin(), old.end()), "an earlier picture");
  EXPECT_EQ(ReadFile(folder / "75NE07K-1.jpg").size(), cameraFile.size());
}

TEST_F(DownloadTest, FolderWithTrailingSeparatorGivesTheSameFile) {
  ASSERT_EQ(Download(true, false, folder.string() + "/"), ResultOk);
  EXPECT_TRUE(fs::exists(folder / "75NE07K.jpg"));
}

TEST_F(DownloadTest, MissingCameraFileWritesNothingAndSucceeds) {
  camera.SetMissing(kPicture);
  EXPECT_EQ(Download(true, true), ResultOk);
  EXPECT_TRUE(FilesIn(folder).empty());
  EXPECT_TRUE(view.copied.empty());
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_EQ(camera.Commands().size(), 1u);
}

TEST_F(DownloadTest, ShortQueryReplyWithoutTheMarkGivesFour) {
  camera.SetShortQueries(1);
  EXPECT_EQ(Download(), ResultFileQuery);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"**E20**\r\nUnknown error.code=4"});
  EXPECT_TRUE(FilesIn(folder).empty());
}

TEST_F(DownloadTest, WrongLengthThreeTimesEndsWithFiveAndNoFile) {
  camera.SetWrongLength(kPicture, 3);
  // Every attempt builds its name anew from the clock.
  const int seconds[] = {41, 42, 44};
  int queries = 0;
  camera.OnCommand([&](const std::string& name, int) {
    if (name.rfind("query", 0) == 0) clock.SetDateTime({1997, 5, 23, 14, 7, seconds[queries++]});
  });
  EXPECT_EQ(Download(), ResultLength);
  EXPECT_EQ(Count("query /PIC_CAM/PIC00000/PSN00012.PMP"), 3);
  EXPECT_EQ(view.names, (std::vector<std::string>{"75NE07K.jpg", "75NE07L.jpg", "75NE07M.jpg"}));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"**E20**\r\nInvalid data length."});
  EXPECT_TRUE(FilesIn(folder).empty());
  EXPECT_TRUE(view.copied.empty());
}

TEST_F(DownloadTest, CameraThatNeverEndsAFileCannotFillTheDisk) {
  camera.SetEndlessFiles(true);
  EXPECT_EQ(Download(), ResultLength);
  EXPECT_EQ(Count("query /PIC_CAM/PIC00000/PSN00012.PMP"), 3);
  // Each attempt stops within one block past the largest possible file.
  EXPECT_LE(camera.DataBytesSent(), 3u * (0xFFFFFF + 124 + 1024));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"**E20**\r\nInvalid data length."});
  EXPECT_TRUE(FilesIn(folder).empty());
}

TEST_F(DownloadTest, WrongLengthTwiceThenRightIsSaved) {
  camera.SetWrongLength(kPicture, 2);
  EXPECT_EQ(Download(), ResultOk);
  EXPECT_EQ(Count("query /PIC_CAM/PIC00000/PSN00012.PMP"), 3);
  // Same second each time: the mismatched files were deleted, so the name is free again.
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"75NE07K.jpg"});
  EXPECT_EQ(ReadFile(folder / "75NE07K.jpg").size(), cameraFile.size());
}

TEST_F(DownloadTest, CancelInTheThirdBlockEndsAfterThatBlockWithNine) {
  // The button is pressed while the third block's exchange is under way.
  int reads = 0;
  camera.OnCommand([&](const std::string& name, int) {
    if (name == "read 1024" && ++reads == 3) link.RequestCancel();
  });
  EXPECT_EQ(Download(), ResultCancelled);
  EXPECT_EQ(Count("read 1024"), 3);
  EXPECT_EQ(view.progress.back(), 3072);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"**E20**\r\nTerminated."});
  EXPECT_TRUE(FilesIn(folder).empty());
}

TEST_F(DownloadTest, CancelAfterTheLastBlockStillDeletesTheFile) {
  camera.OnCommand([&](const std::string& name, int) {
    if (name == "read 1024" && Count("read 1024") == 5) link.RequestCancel();
  });
  EXPECT_EQ(Download(), ResultCancelled);
  EXPECT_EQ(camera.Commands().back(), "read 1024");  // the close was never sent
  EXPECT_TRUE(FilesIn(folder).empty());
}

TEST_F(DownloadTest, ProgressPerBlock) {
  table.PictureFileSize[kCell] = 1000;
  Use(MakeCameraFile(1000));
  camera.SetMaxBlock(512);
  ASSERT_EQ(Download(), ResultOk);
  EXPECT_EQ(view.progress, (std::vector<std::int64_t>{512, 1000}));
}

TEST_F(DownloadTest, FirstReplyWithoutDataIsNotConverted) {
  camera.SetEmptyFirstBlock(true);
  ASSERT_EQ(Download(), ResultOk);
  const Bytes written = ReadFile(folder / "75NE07K.jpg");
  ASSERT_EQ(written.size(), cameraFile.size());
  EXPECT_EQ(Bytes(written.begin(), written.begin() + 126),
            JpegHeader(table.PictureInfoText[kCell]));
  EXPECT_EQ(Bytes(written.begin() + 126, written.end()),
            Bytes(cameraFile.begin() + 126, cameraFile.end()));
}

TEST_F(DownloadTest, FirstBlockShorterThanTheHeaderIsWrittenUnchanged) {
  camera.SetMaxBlock(100);
  ASSERT_EQ(Download(), ResultOk);
  EXPECT_EQ(ReadFile(folder / "75NE07K.jpg"), cameraFile);
}

TEST_F(DownloadTest, PictureWhoseRecordWasNeverDecodedKeepsItsLength) {
  table.PictureInfoText[kCell].clear();
  ASSERT_EQ(Download(), ResultOk);
  const Bytes written = ReadFile(folder / "75NE07K.jpg");
  ASSERT_EQ(written.size(), cameraFile.size());
  EXPECT_EQ(written[22], 0x00);
  EXPECT_EQ(written[23], 0x68);
  EXPECT_EQ(Bytes(written.begin() + 123, written.begin() + 126), (Bytes{0x1A, 0x20, 0x00}));
}

TEST_F(DownloadTest, MissingFolderEndsThePictureWithItsFileError) {
  const std::string gone = (folder / "gone").string();
  EXPECT_EQ(Download(true, false, gone), FailPathNotFound);
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].text, "Path Does Not Exist");
  EXPECT_EQ(messages.Shown()[0].title, "File Error");
  EXPECT_EQ(messages.Shown()[0].icon, MessageIcon::Exclamation);
  EXPECT_TRUE(view.copied.empty());
  // The file is made right after the query; the camera file was never opened.
  EXPECT_EQ(camera.Commands().size(), 1u);
}

TEST_F(DownloadTest, FullDiskEndsThePictureAndLeavesNoFile) {
  testing::SmallTmpfs disk(16 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  Use(MakeCameraFile(200 * 1024));
  EXPECT_EQ(Download(true, false, disk.Path()), FailDiskFull);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Disk Full"});
  EXPECT_TRUE(FilesIn(disk.Path()).empty());
  EXPECT_TRUE(view.copied.empty());
}

TEST_F(DownloadTest, HtmlPageAndIndexEntryComeBeforeTheCellTurnsGrey) {
  bool pageThere = false;
  bool indexThere = false;
  view.onCopied = [&] {
    pageThere = fs::exists(folder / PageNameOf(outputFileName));
    indexThere = fs::exists(folder / "DSCINDEX.htm");
  };
  std::ofstream(folder / "75NE07K.jpg") << "taken";
  ASSERT_EQ(Download(true, true), ResultOk);
  EXPECT_TRUE(pageThere);
  EXPECT_TRUE(indexThere);
  // The page follows the name actually written.
  EXPECT_TRUE(fs::exists(folder / "75NE07K-1.htm"));
}

}  // namespace
}  // namespace tovrex
