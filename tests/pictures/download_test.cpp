#include "pictures/download.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "camera/picture_record.h"
#include "common/file_errors.h"
#include "photoindex/picture_page.h"
#include "pictures/jpeg_header.h"
#include "pictures/picture_journal.h"
#include "platform/sha256.h"
#include "support/counting_event_pump.h"
#include "support/errors.h"
#include "support/fake_camera.h"
#include "support/fake_serial_port.h"
#include "support/manual_clock.h"
#include "support/planted_names.h"
#include "support/scripted_messages.h"
#include "support/small_tmpfs.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;
using testing::MakeCameraFile;

class RecordingDownloadView final : public DownloadObserver {
 public:
  void OutputNamed(CellNumber, const std::string& file) override { names.push_back(file); }
  void BytesDone(CellNumber, std::int64_t received, std::int32_t) override {
    progress.push_back(received);
    if (onProgress) onProgress(received);
  }
  void PictureSaved(const SavedPicture& saved) override {
    this->saved.push_back(saved);
    copied.push_back(saved.cell ? saved.cell->Number() : 0);
    pages.push_back(saved.page);
    if (onCopied) onCopied();
  }

  std::vector<std::string> names;
  std::vector<std::string> pages;
  std::vector<SavedPicture> saved;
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
    clock.SetDateTime({1997, 5, 23, 14, 7, 41});
    Use(MakeCameraFile(5000));
  }

  // The camera holds `file` as picture kPicture, listed in cell kCell.
  void Use(Bytes file) {
    cameraFile = std::move(file);
    camera.AddPicture(kPicture, cameraFile);
    table[CellNumber(kCell)].number = kPicture;
    ASSERT_EQ(DecodeInto(table[CellNumber(kCell)],
                         Bytes(cameraFile.begin(), cameraFile.begin() + 160), CellNumber(kCell)),
              ResultOk);
  }

  Error Download(bool jpeg = true, bool html = false, std::string where = {}) {
    return DownloadWith([&](DownloadContext& c) {
      c.format = jpeg ? PictureFormat::Jpeg : PictureFormat::Camera;
      c.htmlOutput = html;
      if (!where.empty()) c.outputFolder = where;
    });
  }
  // A download of JPEG output without pages, as `adjust` changes it.
  Error DownloadWith(const std::function<void(DownloadContext&)>& adjust) {
    DownloadContext c{link,
                      table,
                      folder.string(),
                      PictureFormat::Jpeg,
                      false,
                      1,
                      dataTimeout,
                      outputFileName,
                      clock,
                      messages,
                      view};
    adjust(c);
    return DownloadPicture(c, CellNumber(kCell));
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
  testing::TempFolder temp{"download"};
  fs::path folder = temp.Path();
  Bytes cameraFile;
  std::chrono::seconds dataTimeout{15};
  std::string outputFileName;
};

TEST_F(DownloadTest, JpegFileHasTheHeaderAndTheRestOfTheCameraFile) {
  ASSERT_EQ(Download(), ResultOk);
  EXPECT_EQ(outputFileName, "75NE07K.jpg");
  const Bytes written = ReadFile(folder / "75NE07K.jpg");
  ASSERT_EQ(written.size(), cameraFile.size());
  EXPECT_EQ(Bytes(written.begin(), written.begin() + 126),
            JpegHeader(table[CellNumber(kCell)].Text()));
  EXPECT_EQ(std::string(written.begin() + 24, written.begin() + 29), "SHOT:");
  EXPECT_EQ(Bytes(written.begin() + 126, written.end()),
            Bytes(cameraFile.begin() + 126, cameraFile.end()));
  EXPECT_EQ(view.names.back(), "75NE07K.jpg");
  EXPECT_EQ(view.progress.back(), static_cast<std::int64_t>(cameraFile.size()));
  EXPECT_EQ(view.copied, std::vector<int>{kCell});
  EXPECT_EQ(dataTimeout, std::chrono::seconds(5));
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

TEST_F(DownloadTest, OnAPacedLineNoWaitRunsPastAReply) {
  // The file's last block (904 of the 5000 bytes) is shorter than the 1024
  // bytes asked for: the size in the record says by how much, so the wait for
  // it ends at its last byte like every other, and the download takes the
  // line time of its frames, to the microsecond.
  port.ApplySettings(LineSettings{38400});
  camera.SetLineRate(38400);
  const MonotonicTime start = clock.MonotonicNow();
  ASSERT_EQ(Download(), ResultOk);
  std::size_t lineBytes = camera.LineBytesSent();
  for (const Bytes& w : port.Writes()) lineBytes += w.size();
  EXPECT_NEAR(testing::InSeconds(clock.MonotonicNow() - start),
              static_cast<double>(lineBytes) * 10 / 38400, 1e-6);
  EXPECT_EQ(ReadFile(folder / outputFileName).size(), cameraFile.size());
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

TEST_F(DownloadTest, CameraThatNeverEndsAFileIsStoppedOneBlockPastItsSize) {
  camera.SetEndlessFiles(true);
  EXPECT_EQ(Download(), ResultLength);
  // One attempt only: a camera that does not stop is not asked again.
  EXPECT_EQ(Count("query /PIC_CAM/PIC00000/PSN00012.PMP"), 1);
  EXPECT_GE(camera.DataBytesSent(), cameraFile.size() + 1024);
  EXPECT_LT(camera.DataBytesSent(), cameraFile.size() + 2 * 1024);
  EXPECT_EQ(Count("close"), 0);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"**E20**\r\nInvalid data length."});
  EXPECT_TRUE(FilesIn(folder).empty());
  EXPECT_TRUE(view.copied.empty());
}

TEST_F(DownloadTest, AFewBytesTooManyAreAMismatchTriedThreeTimes) {
  table[CellNumber(kCell)].record->fileSize = static_cast<std::int32_t>(cameraFile.size()) - 100;
  EXPECT_EQ(Download(), ResultLength);
  EXPECT_EQ(Count("query /PIC_CAM/PIC00000/PSN00012.PMP"), 3);
  EXPECT_EQ(Count("close"), 3);
  EXPECT_TRUE(FilesIn(folder).empty());
}

// A picture of the wrong length is never given a name in the folder, not
// even for a moment: a program killed then would leave it there.
TEST_F(DownloadTest, AWrongLengthIsNeverNamed) {
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO), 0);
  camera.SetWrongLength(kPicture, 3);
  EXPECT_EQ(Download(), ResultLength);
  alignas(inotify_event) char events[4096];
  std::vector<std::string> named;
  for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(events + at);
      if (e->len > 0) named.push_back(e->name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  ::close(watch);
  for (const std::string& name : named) {
    EXPECT_FALSE(name.ends_with(".jpg")) << "a picture was named: " << name;
  }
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
  table[CellNumber(kCell)].record->fileSize = 1000;
  Use(MakeCameraFile(1000));
  camera.SetMaxBlock(512);
  ASSERT_EQ(Download(), ResultOk);
  EXPECT_EQ(view.progress, (std::vector<std::int64_t>{512, 1000}));
}

// A block's progress is shown once the request for the next block is on the
// line (it runs while that block crosses it); the last block's before the
// file is closed on the camera.
TEST_F(DownloadTest, ABlocksProgressIsShownOnceTheNextRequestIsWritten) {
  std::vector<std::string> shown;
  view.onProgress = [&](std::int64_t received) {
    shown.push_back(std::to_string(received) + " after read " + std::to_string(Count("read 1024")) +
                    (Count("close") ? " and close" : ""));
  };
  ASSERT_EQ(Download(), ResultOk);
  EXPECT_EQ(shown,
            (std::vector<std::string>{"1024 after read 2", "2048 after read 3", "3072 after read 4",
                                      "4096 after read 5", "5000 after read 5 and close"}));
}

// A failure after the last block (the close unanswered) is shown after the
// last block's progress, and nothing deferred is left behind.
TEST_F(DownloadTest, TheLastBlocksProgressComesBeforeAFailureAtTheClose) {
  camera.OnCommand([&](const std::string& name, int frame) {
    if (name == "close") camera.SetSilentFrom(frame);
  });
  std::vector<std::size_t> messagesWhenShown;
  view.onProgress = [&](std::int64_t) { messagesWhenShown.push_back(messages.Texts().size()); };
  EXPECT_EQ(Download(), ResultTimeout);
  EXPECT_EQ(view.progress.back(), 5000);
  ASSERT_EQ(messagesWhenShown.size(), 5u);
  EXPECT_EQ(messagesWhenShown.back(), 0u);
  EXPECT_EQ(messages.Texts().size(), 1u);
  bool ran = false;
  link.RunAfterNextWrite([&] { ran = true; });
  link.RunDeferred();
  EXPECT_TRUE(ran);
  EXPECT_EQ(view.progress.size(), 5u) << "no progress was left waiting";
}

TEST_F(DownloadTest, FirstReplyWithoutDataIsNotConverted) {
  camera.SetEmptyFirstBlock(true);
  ASSERT_EQ(Download(), ResultOk);
  const Bytes written = ReadFile(folder / "75NE07K.jpg");
  ASSERT_EQ(written.size(), cameraFile.size());
  EXPECT_EQ(Bytes(written.begin(), written.begin() + 126),
            JpegHeader(table[CellNumber(kCell)].Text()));
  EXPECT_EQ(Bytes(written.begin() + 126, written.end()),
            Bytes(cameraFile.begin() + 126, cameraFile.end()));
}

// Blocks shorter than the header: its 126 bytes are gathered over as many
// blocks as they take.
TEST_F(DownloadTest, FirstBlocksShorterThanTheHeaderAreGatheredForIt) {
  for (const std::size_t block : {1u, 2u, 100u, 125u, 126u, 127u, 500u}) {
    for (const bool emptyFirst : {false, true}) {
      SCOPED_TRACE("blocks of " + std::to_string(block) + (emptyFirst ? ", empty first" : ""));
      fs::remove_all(folder);
      fs::create_directories(folder);
      Use(MakeCameraFile(1500));
      camera.SetMaxBlock(block);
      camera.SetEmptyFirstBlock(emptyFirst);
      ASSERT_EQ(Download(), ResultOk);
      const Bytes written = ReadFile(folder / outputFileName);
      ASSERT_EQ(written.size(), cameraFile.size());
      EXPECT_EQ(Bytes(written.begin(), written.begin() + 126),
                JpegHeader(table[CellNumber(kCell)].Text()));
      EXPECT_EQ(Bytes(written.begin() + 126, written.end()),
                Bytes(cameraFile.begin() + 126, cameraFile.end()));
    }
  }
}

TEST_F(DownloadTest, CameraFilesAreNeverConvertedWhateverTheBlocks) {
  camera.SetMaxBlock(100);
  ASSERT_EQ(Download(false), ResultOk);
  EXPECT_EQ(ReadFile(folder / "75NE07K.pmp"), cameraFile);
}

TEST_F(DownloadTest, PictureWhoseRecordWasNeverDecodedKeepsItsLength) {
  // Without a record the picture has no text for the comment: its header is
  // as long all the same.
  const Picture undecoded;
  Bytes written = cameraFile;
  ASSERT_TRUE(InsertJpegHeader(written, undecoded.Text()));
  ASSERT_EQ(written.size(), cameraFile.size());
  EXPECT_EQ(written[22], 0x00);
  EXPECT_EQ(written[23], 0x68);
  EXPECT_EQ(Bytes(written.begin() + 123, written.begin() + 126), (Bytes{0x1A, 0x20, 0x00}));
}

TEST_F(DownloadTest, MissingFolderEndsThePictureWithItsFileError) {
  const std::string gone = (folder / "gone").string();
  EXPECT_EQ(Download(true, false, gone), FailPathNotFound);
  ASSERT_EQ(messages.Shown().size(), 1u);
  // Its own first line, then where and why.
  EXPECT_EQ(messages.Shown()[0].text,
            "Path Does Not Exist\r\n" + gone + ": No such file or directory");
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
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0],
            "Disk Full\r\n" + disk.Path() + "/75NE07K.jpg: No space left on device");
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

TEST_F(DownloadTest, APageOfTheSameStemMakesTheStemTakenWithHtml) {
  const std::string theirs = "<HTML>a page of another picture</HTML>\r\n";
  std::ofstream(folder / "75NE07K.htm") << theirs;
  std::ofstream(folder / "75NE07K-1.jpg") << "a picture";
  ASSERT_EQ(Download(true, true), ResultOk);
  EXPECT_EQ(outputFileName, "75NE07K-2.jpg");
  EXPECT_EQ(view.pages, std::vector<std::string>{"75NE07K-2.htm"});
  const Bytes kept = ReadFile(folder / "75NE07K.htm");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), theirs);
  EXPECT_TRUE(fs::exists(folder / "75NE07K-2.htm"));
  EXPECT_FALSE(fs::exists(folder / "75NE07K.jpg"));
  EXPECT_FALSE(fs::exists(folder / "75NE07K-1.htm"));
}

TEST_F(DownloadTest, WithoutHtmlOnlyThePictureNameCounts) {
  std::ofstream(folder / "75NE07K.htm") << "a page";
  ASSERT_EQ(Download(true, false), ResultOk);
  EXPECT_EQ(outputFileName, "75NE07K.jpg");
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"75NE07K.htm", "75NE07K.jpg"}));
}

TEST_F(DownloadTest, TheSavedPictureTellsWhatBecameOfItsPageAndEntry) {
  ASSERT_EQ(Download(true, true), ResultOk);
  ASSERT_EQ(view.saved.size(), 1u);
  EXPECT_TRUE(view.saved[0].pageResult.ok);
  EXPECT_EQ(view.saved[0].entry, IndexOutcome::Added);
  EXPECT_TRUE(view.saved[0].Complete());
  // Nothing of the unit is left to do: no journal, no temporary file.
  EXPECT_EQ(FilesIn(folder),
            (std::vector<std::string>{"75NE07K.htm", "75NE07K.jpg", "DSCINDEX.htm"}));

  ASSERT_EQ(Download(true, false), ResultOk);
  ASSERT_EQ(view.saved.size(), 2u);
  EXPECT_EQ(view.saved[1].entry, std::nullopt);
  EXPECT_TRUE(view.saved[1].Complete());
}

TEST_F(DownloadTest, AnIndexWithoutBodyLineIsReportedNotShown) {
  const std::string page = "<HTML>\r\n <BODY>\r\n</HTML>\r\n";
  std::ofstream(folder / "DSCINDEX.htm") << page;
  ASSERT_EQ(Download(true, true), ResultOk);
  ASSERT_EQ(view.saved.size(), 1u);
  EXPECT_EQ(view.saved[0].entry, IndexOutcome::NoBodyLine);
  EXPECT_FALSE(view.saved[0].Complete());
  EXPECT_TRUE(messages.Shown().empty());
  const Bytes kept = ReadFile(folder / "DSCINDEX.htm");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), page);
}

TEST_F(DownloadTest, APageThatDoesNotFitIsReportedAndThePictureKept) {
  // Room for the picture (two pages of memory) and its journal, no more.
  testing::SmallTmpfs disk(3 * 4096);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  ASSERT_EQ(Download(true, true, disk.Path()), ResultOk);
  ASSERT_EQ(view.saved.size(), 1u);
  EXPECT_EQ(view.saved[0].pageResult.failureNumber, FailDiskFull);
  EXPECT_EQ(view.saved[0].pageResult.path, disk.Path() + "/75NE07K.htm");
  EXPECT_EQ(view.saved[0].entry, IndexOutcome::Failed);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>(kIndexEntryAttempts, "S-HTML ERR (61)"));
  EXPECT_EQ(ReadFile(fs::path(disk.Path()) / "75NE07K.jpg").size(), cameraFile.size());
  // No empty file stands for the page; the journal keeps the unit open for
  // the next run into the folder to write the page.
  EXPECT_EQ(FilesIn(disk.Path()), (std::vector<std::string>{"75NE07K.jpg", kJournalName}));
  std::vector<JournalRecord> open;
  ASSERT_TRUE(ReadJournal(disk.Path(), open));
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].picture, "75NE07K.jpg");
}

// From just before the picture is named until its page and entry are
// written, the journal tells what is still to come.
TEST_F(DownloadTest, TheJournalHoldsTheUnitWhileItsEntryIsWritten) {
  ASSERT_EQ(::mkfifo((folder / "DSCINDEX.htm").c_str(), 0600), 0);
  std::vector<std::optional<JournalRecord>> seen;
  messages.OnShow([&](const MessageRequest&) {
    std::vector<JournalRecord> records;
    EXPECT_TRUE(ReadJournal(folder.string(), records));
    EXPECT_LE(records.size(), 1u);
    seen.push_back(records.empty() ? std::nullopt : std::optional(records[0]));
  });
  ASSERT_EQ(Download(true, true), ResultOk);
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kIndexEntryAttempts));
  ASSERT_TRUE(seen[0].has_value());
  EXPECT_EQ(seen[0]->picture, "75NE07K.jpg");
  ASSERT_TRUE(seen[0]->record);
  EXPECT_EQ(InfoText(*seen[0]->record), table[CellNumber(kCell)].Text());
  FileIdentity picture;
  ASSERT_TRUE(IdentityOf((folder / "75NE07K.jpg").string(), picture));
  EXPECT_TRUE(seen[0]->identity.SameFile(picture));
  EXPECT_EQ(seen[0]->identity.size, picture.size);
  // Tried and reported: the unit is closed.
  EXPECT_EQ(view.saved[0].entry, IndexOutcome::Failed);
  EXPECT_FALSE(fs::exists(folder / kJournalName));
}

// Both formats from one read: the JPEG file and, beside it, the camera file
// byte for byte, with one stem and one read of the camera file.
TEST_F(DownloadTest, BothFormatsComeFromOneReadWithOneStem) {
  ASSERT_EQ(DownloadWith([](DownloadContext& c) {
              c.cameraFileToo = true;
              c.htmlOutput = true;
            }),
            ResultOk);
  EXPECT_EQ(Count("open /PIC_CAM/PIC00000/PSN00012.PMP"), 1);
  EXPECT_EQ(Count("read 1024"), 5);
  EXPECT_EQ(ReadFile(folder / "75NE07K.pmp"), cameraFile);
  const Bytes jpeg = ReadFile(folder / "75NE07K.jpg");
  ASSERT_EQ(jpeg.size(), cameraFile.size());
  EXPECT_EQ(Bytes(jpeg.begin(), jpeg.begin() + 126), JpegHeader(table[CellNumber(kCell)].Text()));
  EXPECT_EQ(Bytes(jpeg.begin() + 126, jpeg.end()),
            Bytes(cameraFile.begin() + 126, cameraFile.end()));
  ASSERT_EQ(view.saved.size(), 1u);
  EXPECT_EQ(view.saved[0].file, "75NE07K.jpg");
  EXPECT_EQ(view.saved[0].cameraFile, "75NE07K.pmp");
  EXPECT_EQ(view.saved[0].page, "75NE07K.htm");
  EXPECT_TRUE(view.saved[0].Complete());
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"75NE07K.htm", "75NE07K.jpg", "75NE07K.pmp",
                                                       "DSCINDEX.htm"}));
  // Both carry the shot time.
  EXPECT_EQ(fs::last_write_time(folder / "75NE07K.jpg"),
            fs::last_write_time(folder / "75NE07K.pmp"));
}

// A stem is free only when every name of the unit is: the JPEG file's, the
// camera file's and the page's.
TEST_F(DownloadTest, AnyNameOfThePairTakenMovesTheWholeUnitOn) {
  std::ofstream(folder / "75NE07K.pmp") << "an earlier camera file";
  std::ofstream(folder / "75NE07K-1.htm") << "a page of someone's";
  ASSERT_EQ(DownloadWith([](DownloadContext& c) {
              c.cameraFileToo = true;
              c.htmlOutput = true;
            }),
            ResultOk);
  EXPECT_EQ(outputFileName, "75NE07K-2.jpg");
  EXPECT_EQ(view.saved[0].cameraFile, "75NE07K-2.pmp");
  EXPECT_EQ(view.saved[0].page, "75NE07K-2.htm");
  EXPECT_EQ(ReadFile(folder / "75NE07K-2.pmp"), cameraFile);
  EXPECT_FALSE(fs::exists(folder / "75NE07K.jpg"));
  EXPECT_FALSE(fs::exists(folder / "75NE07K-1.jpg"));
}

// A pattern names the picture by its shot time, in subfolders made for it;
// the page sits beside it and the entry links to both by their paths.
TEST_F(DownloadTest, APatternPutsThePictureAndItsPageIntoSubfolders) {
  const auto download = [&] {
    return DownloadWith([](DownloadContext& c) {
      c.htmlOutput = true;
      c.namePattern = "%Y/%m/%Y%m%d-%H%M%S";
    });
  };
  ASSERT_EQ(download(), ResultOk);
  ASSERT_EQ(download(), ResultOk);
  EXPECT_EQ(view.names.front(), "1997/05/19970523-140741.jpg");
  EXPECT_EQ(view.saved[0].file, "1997/05/19970523-140741.jpg");
  EXPECT_EQ(view.saved[0].page, "1997/05/19970523-140741.htm");
  // The second copy of the same picture: the name of the first is taken.
  EXPECT_EQ(view.saved[1].file, "1997/05/19970523-140741-1.jpg");
  EXPECT_EQ(FilesIn(folder / "1997/05"),
            (std::vector<std::string>{"19970523-140741-1.htm", "19970523-140741-1.jpg",
                                      "19970523-140741.htm", "19970523-140741.jpg"}));
  const Bytes page = ReadFile(folder / "1997/05/19970523-140741.htm");
  const std::string text(page.begin(), page.end());
  EXPECT_NE(text.find("<A HREF=\"../../DSCINDEX.htm\">INDEX</A></P>\r\n"), std::string::npos);
  EXPECT_NE(text.find("<IMG SRC=\"19970523-140741.jpg\" WIDTH =640"), std::string::npos);
  const Bytes index = ReadFile(folder / "DSCINDEX.htm");
  const std::string entries(index.begin(), index.end());
  EXPECT_NE(entries.find("<A HREF=\"1997/05/19970523-140741.htm\"><IMG "
                         "SRC=\"1997/05/19970523-140741.jpg\" WIDTH =128 HEIGHT =96> "
                         "1997/05/19970523-140741.jpg</A></P>"),
            std::string::npos)
      << entries;
}

// A picture whose record gives no real shot time takes the copy time's name
// in the output folder itself.
TEST_F(DownloadTest, APictureWithoutAShotTimeTakesTheCopyTimeName) {
  Use(MakeCameraFile(3000, 0x21, {97, 13, 40, 25, 0, 0}));
  ASSERT_EQ(DownloadWith([](DownloadContext& c) { c.namePattern = "%Y/%m/%Y%m%d-%H%M%S"; }),
            ResultOk);
  EXPECT_EQ(outputFileName, "75NE07K.jpg");
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"75NE07K.jpg"});
}

// A subfolder of the pattern that is a link is never written through.
TEST_F(DownloadTest, APatternFolderThatIsALinkIsRefused) {
  testing::VictimFolder elsewhere;
  ASSERT_EQ(::symlink(elsewhere.Path().c_str(), (folder / "1997").c_str()), 0);
  const Error r = DownloadWith([](DownloadContext& c) { c.namePattern = "%Y/%m/%Y%m%d-%H%M%S"; });
  EXPECT_TRUE(r.Is(FileCategory()));
  EXPECT_EQ(r.Number(), FailBadFileMode);
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_NE(messages.Shown()[0].text.find("1997: a symbolic link, not a folder"), std::string::npos)
      << messages.Shown()[0].text;
  EXPECT_TRUE(view.saved.empty());
  EXPECT_TRUE(fs::is_empty(elsewhere.Path()));
}

// With the checksum list on, each file written gets its line: the SHA-256 of
// its bytes as sha256sum(1) writes it, by its path below the folder.
TEST_F(DownloadTest, TheChecksumListGetsALineForEveryFileWritten) {
  ASSERT_EQ(DownloadWith([](DownloadContext& c) {
              c.cameraFileToo = true;
              c.manifest = true;
              c.namePattern = "%Y/%m%d";
            }),
            ResultOk);
  const Bytes list = ReadFile(folder / "SHA256SUMS");
  const Bytes jpeg = ReadFile(folder / "1997/0523.jpg");
  EXPECT_EQ(std::string(list.begin(), list.end()),
            Sha256Hex(std::string(jpeg.begin(), jpeg.end())) + "  1997/0523.jpg\n" +
                Sha256Hex(std::string(cameraFile.begin(), cameraFile.end())) + "  1997/0523.pmp\n");
  ASSERT_EQ(view.saved.size(), 1u);
  ASSERT_TRUE(view.saved[0].manifest.has_value());
  EXPECT_TRUE(*view.saved[0].manifest);
  EXPECT_FALSE(fs::exists(folder / kJournalName)) << "the unit is closed";
}

// Just before the pair is named, the journal holds it whole: both files,
// their digests, and what belongs to the unit.
TEST_F(DownloadTest, TheJournalHoldsThePairUntilItsLinesAreWritten) {
  ASSERT_EQ(::mkdir((folder / "SHA256SUMS").c_str(), 0700), 0);  // cannot be written
  ASSERT_EQ(DownloadWith([](DownloadContext& c) {
              c.cameraFileToo = true;
              c.manifest = true;
            }),
            ResultOk);
  ASSERT_TRUE(view.saved[0].manifest.has_value());
  EXPECT_FALSE(*view.saved[0].manifest);
  EXPECT_FALSE(view.saved[0].Complete());
  std::vector<JournalRecord> records;
  ASSERT_TRUE(ReadJournal(folder.string(), records));
  ASSERT_EQ(records.size(), 1u) << "the next run adds the lines";
  EXPECT_EQ(records[0].picture, "75NE07K.jpg");
  EXPECT_EQ(records[0].sibling, "75NE07K.pmp");
  EXPECT_EQ(records[0].siblingDigest, Sha256Hex(std::string(cameraFile.begin(), cameraFile.end())));
  EXPECT_EQ(records[0].digest.size(), 64u);
  EXPECT_FALSE(records[0].html);
  EXPECT_TRUE(records[0].manifest);
  FileIdentity pmp;
  ASSERT_TRUE(IdentityOf((folder / "75NE07K.pmp").string(), pmp));
  EXPECT_TRUE(records[0].siblingIdentity.SameFile(pmp));
}

// Something planted under a name the download uses with HTML output on: the
// picture is saved whole under a free name, nothing is written through a
// link, and nothing hangs.
struct PlantedDownloadCase {
  std::string name;
  testing::Planted planted;
  friend void PrintTo(const PlantedDownloadCase& c, std::ostream* os) {
    *os << c.name << " " << testing::PlantedName(c.planted);
  }
};

std::vector<PlantedDownloadCase> AllPlantedDownloadCases() {
  std::vector<PlantedDownloadCase> cases;
  for (const char* name : {"75NE07K.jpg", "75NE07K.htm", kJournalName}) {
    for (const testing::Planted planted : testing::kPlantedKinds) cases.push_back({name, planted});
  }
  return cases;
}

class PlantedDownloadName : public DownloadTest,
                            public ::testing::WithParamInterface<PlantedDownloadCase> {};

TEST_P(PlantedDownloadName, IsNeverWrittenThroughAndThePictureIsSaved) {
  const PlantedDownloadCase& c = GetParam();
  testing::VictimFolder elsewhere;
  const std::string victim = elsewhere.Victim();
  ASSERT_TRUE(testing::Plant(c.planted, (folder / c.name).string(), victim));
  ASSERT_EQ(Download(true, true), ResultOk);
  const bool stemTaken = c.name != kJournalName;
  EXPECT_EQ(outputFileName, stemTaken ? "75NE07K-1.jpg" : "75NE07K.jpg");
  EXPECT_EQ(ReadFile(folder / outputFileName).size(), cameraFile.size());
  ASSERT_EQ(view.saved.size(), 1u);
  EXPECT_TRUE(view.saved[0].Complete()) << view.saved[0].pageResult.detail;
  EXPECT_TRUE(testing::VictimUntouched(c.planted, victim));
  EXPECT_TRUE(messages.Shown().empty());
  if (stemTaken) {
    EXPECT_TRUE(fs::exists(fs::symlink_status(folder / c.name)));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedDownloadName, ::testing::ValuesIn(AllPlantedDownloadCases()),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           name[name.find('.')] = '_';
                           return name + "_" + testing::PlantedName(info.param.planted);
                         });

}  // namespace
}  // namespace tovrex
