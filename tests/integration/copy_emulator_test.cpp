// Copies from the emulator over a pseudo-terminal, checked byte for byte,
// and the faults a copy must survive.
#include "integration/emulator_transfer_fixture.h"
#include "pictures/jpeg_header.h"
#include "support/small_tmpfs.h"

namespace tovrex::integration {
namespace {

class CopyEmulatorTest : public EmulatorTransfer {};

TEST_F(CopyEmulatorTest, FullCopyInJpegFormat) {
  Start({"--pictures", "3", "--picture-size", "5000"});
  TransferWindowAdapter& m = FullCopy();
  ASSERT_EQ(m.LastRunResult(), ResultOk);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Finished!"});
  EXPECT_TRUE(m.Closed());
  EXPECT_FALSE(port.IsOpen());
  ASSERT_EQ(OutputFiles().size(), 3u);
  for (int cell = 1; cell <= 3; ++cell) {
    SCOPED_TRACE(cell);
    const Bytes camera = CameraFile(cell);
    const Bytes written = ReadWholeFile(fs::path(settings.OutputFolder) / names[cell]);
    ASSERT_EQ(written.size(), camera.size());
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 126),
              JpegHeader(table[CellNumber(cell)].Text()));
    EXPECT_TRUE(std::equal(written.begin() + 126, written.end(), camera.begin() + 126));
  }
  // The session ended with CloseFile, then Disconnect.
  const auto frames = emulator->HostFrames();
  ASSERT_GE(frames.size(), 2u);
  EXPECT_NE(frames[frames.size() - 2].find(" 02 0B 00 00 "), std::string::npos);
  EXPECT_NE(frames.back().find(" 01 02 "), std::string::npos);
}

TEST_F(CopyEmulatorTest, FullCopyInCameraFormatIsByteForByte) {
  settings.JpegOutput = PictureFormat::Camera;
  Start({"--pictures", "3", "--picture-size", "7000"});
  TransferWindowAdapter& m = FullCopy();
  ASSERT_EQ(m.LastRunResult(), ResultOk);
  for (int cell = 1; cell <= 3; ++cell) {
    EXPECT_EQ(names[cell].substr(names[cell].size() - 4), ".pmp");
    EXPECT_EQ(ReadWholeFile(fs::path(settings.OutputFolder) / names[cell]), CameraFile(cell))
        << cell;
  }
}

TEST_F(CopyEmulatorTest, WrongLengthThreeTimesEndsWithFiveAndNoFile) {
  Start({"--pictures", "2", "--wrong-length=2"});
  TransferWindowAdapter& m = FullCopy();
  EXPECT_EQ(m.LastRunResult(), ResultLength);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"**E20**\r\nInvalid data length."});
  // Only the first picture is in the folder.
  ASSERT_EQ(OutputFiles().size(), 1u);
  EXPECT_EQ(OutputFiles()[0], names[1]);
  // Picture 2 was queried once by the listing and three times by the download.
  int queries = 0;
  for (const auto& f : emulator->HostFrames()) {
    if (f.find(" 02 0F ") != std::string::npos && f.find(" 32 2E 50 4D 50 ") != std::string::npos) {
      ++queries;  // "...PSN00002.PMP"
    }
  }
  EXPECT_EQ(queries, 4);
  EXPECT_TRUE(m.Closed());
}

TEST_F(CopyEmulatorTest, CancelInTheThirdBlockEndsWithNineAndNoFile) {
  Start({"--pictures", "2", "--picture-size", "8000", "--speed", "38400"});
  TransferWindowAdapter& m = Make(1);
  m.Load();
  m.Activated();
  m.CellClicked(CellNumber(1));
  // Two blocks are in; the button is pressed while the third is on its way.
  bool pressed = false;
  std::int64_t receivedAtPress = 0;
  onProgress = [&](int, std::int64_t received) {
    if (received == 2048) {
      onLinkPump = [&](int) {
        if (pressed) return;
        pressed = true;
        receivedAtPress = 2048;
        m.CancelClicked();
      };
    }
  };
  const std::size_t readsBefore = emulator->HostFrames().size();
  m.StartCopyClicked();
  onLinkPump = nullptr;
  EXPECT_TRUE(pressed);
  EXPECT_EQ(receivedAtPress, 2048);
  EXPECT_EQ(m.LastRunResult(), ResultCancelled);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"**E20**\r\nTerminated."});
  EXPECT_TRUE(OutputFiles().empty());
  int reads = 0;
  const auto frames = emulator->HostFrames();
  for (std::size_t i = readsBefore; i < frames.size(); ++i) {
    if (frames[i].find(" 02 0C 00 00 00 00 04 00 ") != std::string::npos) ++reads;
  }
  EXPECT_EQ(reads, 3);
  // The window stays, ready to start again with the interrupted cell.
  EXPECT_FALSE(m.Closed());
  EXPECT_TRUE(view.Visible(Control::cmdStartCopy));
  EXPECT_NE(m.CellAt(CellNumber(1)).copy, CellCopy::Copied);
  EXPECT_EQ(m.CellAt(CellNumber(1)).state, CellState::Chosen);
}

TEST_F(CopyEmulatorTest, LineThatDropsMidPictureLeavesNoFile) {
  // The listing sends a few kilobytes; the first picture's transfer is cut.
  Start({"--pictures", "2", "--picture-size", "60000", "--drop-after=30000"});
  TransferWindowAdapter& m = FullCopy();
  EXPECT_NE(m.LastRunResult(), ResultOk);
  EXPECT_EQ(m.ListingResult(), ResultOk);
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].text.rfind("**E20**", 0), 0u);
  EXPECT_TRUE(OutputFiles().empty());
  EXPECT_TRUE(m.Closed());
  EXPECT_FALSE(port.IsOpen());
}

TEST_F(CopyEmulatorTest, FullDiskEndsThePictureAndKeepsTheEarlierOnes) {
  testing::SmallTmpfs disk(256 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  settings.OutputFolder = disk.Path();
  Start({"--pictures", "3", "--picture-size", "40000"});
  // While the second picture comes in, something else fills the disk.
  const fs::path filler = fs::path(disk.Path()) / "filler";
  onProgress = [&](int cell, std::int64_t) {
    if (cell != 2 || fs::exists(filler)) return;
    std::ofstream out(filler, std::ios::binary);
    const std::string chunk(4096, 'x');
    while (out.write(chunk.data(), chunk.size()) && out.flush()) {
    }
  };
  TransferWindowAdapter& m = FullCopy();
  EXPECT_EQ(m.LastRunResult(), 61);
  ASSERT_FALSE(messages.Shown().empty());
  EXPECT_TRUE(messages.Shown()[0].text.starts_with("Disk Full\r\n" + disk.Path() + "/"))
      << messages.Shown()[0].text;
  EXPECT_EQ(messages.Shown()[0].title, "File Error");
  EXPECT_EQ(messages.Shown()[0].icon, MessageIcon::Exclamation);
  // The first picture is whole, the second is gone, the third never started.
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(disk.Path())) files.push_back(e.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{names[1], "filler"}));
  EXPECT_EQ(ReadWholeFile(fs::path(disk.Path()) / names[1]).size(), 40000u);
  EXPECT_TRUE(m.Closed());
}

}  // namespace
}  // namespace tovrex::integration
