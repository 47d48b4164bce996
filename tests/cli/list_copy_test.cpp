// tovrex-cli list and copy, run as the user runs them, against the emulator.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/display_width.h"
#include "support/cli_process.h"
#include "support/emulator_process.h"
#include "support/fake_camera.h"
#include "support/small_tmpfs.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

using testing::CliResult;
using testing::CliRunOptions;
using testing::RunCli;
using testing::RunCliWith;

// Splits at each line feed and drops it. A line end at the very end adds no empty element, while
// an empty line in the middle does: "a\nb\n" gives {"a", "b"} and "a\n\nb" gives {"a", "", "b"}.
// Empty text gives an empty vector. The line counts asserted in the tests rest on this.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a line end runs to the end of the text. start then becomes text.size() +
    // 1, which ends the loop.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The summary line of a copy's standard output, without its line end.
std::string SummaryLine(const std::string& out) {
  for (const std::string& line : Lines(out)) {
    // rfind with position 0 can match only at the start of the line, so this is a "begins with"
    // test. The first such line wins, and an output without one gives an empty string.
    if (line.rfind("Summary: ", 0) == 0) return line;
  }
  return {};
}

// Binary mode keeps every byte as it is on disk, which the comparisons of whole pictures and pages
// need. A file that cannot be opened reads as an empty string, not as an error.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Fixture for a run of the command line program against one emulator. A test calls Start first and
// then builds its arguments, because Copy and EndedWithDisconnect go through the emulator pointer,
// which is null until then. Two folders are kept apart: "out" receives what the program writes,
// "dump" is handed to the emulator for the camera's own files.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = temp.Path();
    fs::create_directories(folder / "out");
    fs::create_directories(folder / "dump");
  }
  // The emulator goes here, while the folder it was given for its dump is still held by the
  // fixture.
  void TearDown() override { emulator.reset(); }
  // Can be called again within a test to get a fresh camera; the output folder keeps its files.
  // The new emulator is constructed before the old one is destroyed, so the two overlap for a
  // moment, and Device() and HostFrames() speak of the new one afterwards.
  void Start(std::vector<std::string> arguments) {
    arguments.push_back("--dump");
    arguments.push_back((folder / "dump").string());
    emulator = std::make_unique<EmulatorProcess>(arguments);
  }
  // The device is read from the current emulator at this call, so arguments built before a second
  // Start would name the earlier one. The extra options come last, after the device and the output
  // folder.
  std::vector<std::string> Copy(std::vector<std::string> extra) {
    std::vector<std::string> a{"copy", "--device", emulator->Device(), "--out",
                               (folder / "out").string()};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  // Looks only at the top level of the folder and compares the extension exactly, case included:
  // ".jpg" does not find "x.JPG".
  std::vector<fs::path> OutputFiles(const std::string& extension) const {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder / "out")) {
      if (e.path().extension() == extension) files.push_back(e.path());
    }
    // directory_iterator promises no order, so sorting makes front() and repeated calls give the
    // same answer for the same files.
    std::sort(files.begin(), files.end());
    return files;
  }
  // The camera's own bytes of a picture, for comparison with the copy. Number 1 reads
  // "PSN00001.PMP". A file that was not dumped gives an empty string, on which substr(126) throws,
  // so such a test fails and does not pass by comparing nothing with nothing.
  std::string Dumped(int number) const {
    char name[32];
    std::snprintf(name, sizeof name, "PSN%05d.PMP", number);
    return ReadText(folder / "dump" / name);
  }
  // Judges only the last frame the program sent, so a disconnect followed by anything else does
  // not count. The spaces around "01 02" tie the match to two whole fields of the frame text. No
  // frames at all gives false, which also guards back().
  bool EndedWithDisconnect() const {
    const auto frames = emulator->HostFrames();
    return !frames.empty() && frames.back().find(" 01 02 ") != std::string::npos;
  }

  // Members are destroyed in reverse order, so the folder declared first outlives the emulator
  // that uses it.
  testing::TempFolder temp;
  fs::path folder;
  std::unique_ptr<EmulatorProcess> emulator;
};

TEST_F(CliTest, ListPrintsOneLinePerPictureAndTheTotal) {
  Start({"--pictures", "3", "--picture-size", "6000"});
  const CliResult r = RunCli({"list", "--device", emulator->Device()});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  const auto lines = Lines(r.out);
  // One heading line, three pictures and the total: 1 + 3 + 1 = 5, so the total is lines[4].
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_NE(lines[0].find("ShotDate"), std::string::npos);
  EXPECT_NE(lines[0].find("Size"), std::string::npos);
  // cell, picture, date, time, quality, speed, flash, size
  char date[16], time[16], quality[8], speed[16], flash[8];
  int cell = 0, picture = 0, size = 0;
  // Each %s width is one less than its array, which leaves room for the terminating zero. The
  // result 8 means that all eight columns were read; with fewer, the variables after the failed
  // one would not be set, hence ASSERT.
  ASSERT_EQ(std::sscanf(lines[1].c_str(), "%d %d %15s %15s %7s %15s %7s %d", &cell, &picture, date,
                        time, quality, speed, flash, &size),
            8)
      << lines[1];
  EXPECT_EQ(cell, 1);
  EXPECT_EQ(picture, 1);
  EXPECT_EQ(std::string(date).size(), 8u);
  EXPECT_EQ(std::string(time).size(), 8u);
  EXPECT_EQ(size, 6000);
  EXPECT_EQ(lines[4], "Total: 3 pictures, 18000 bytes");
  EXPECT_TRUE(EndedWithDisconnect());
}

// A Japanese character takes three bytes in UTF-8 but two columns on the screen, so byte offsets
// in the heading line say nothing about alignment. The heading is therefore measured with
// DisplayWidth, while the row is taken as one byte per column and its find() offsets serve as
// columns.
TEST_F(CliTest, ListInJapaneseIsAlignedByDisplayWidth) {
  Start({"--pictures", "1"});
  const CliResult r = RunCli({"list", "--device", emulator->Device(), "--lang", "ja"});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  // Each heading starts in the column of its values, counted on the screen.
  const std::string& header = lines[0];
  const std::string& row = lines[1];
  // The column of a heading is the width of all that stands before it. If the heading is absent,
  // find gives npos, substr takes the whole line and the result is the full width, which is not
  // the start of a value.
  const auto column = [&](const std::string& heading) {
    return DisplayWidth(header.substr(0, header.find(heading)));
  };
  EXPECT_EQ(column("撮影日"), row.find("97/"));
  EXPECT_EQ(column("品質"), row.find("STD"));
  EXPECT_EQ(DisplayWidth(header), row.size());
  EXPECT_EQ(lines[2].rfind("合計: 1 枚, ", 0), 0u) << lines[2];
}

// Covers the singular and plural of the total. For --quiet the whole output is compared, not only
// its last line, so a heading or a picture row that slipped through would fail the test.
TEST_F(CliTest, ListOfOnePictureSaysPictureAndQuietLeavesTheTotalAlone) {
  Start({"--pictures", "1", "--picture-size", "4000"});
  const CliResult r = RunCli({"list", "--device", emulator->Device()});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(Lines(r.out).back(), "Total: 1 picture, 4000 bytes");
  Start({"--pictures", "2", "--picture-size", "4000"});
  const CliResult quiet = RunCli({"list", "--device", emulator->Device(), "--quiet"});
  ASSERT_EQ(quiet.exitStatus, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "Total: 2 pictures, 8000 bytes\n");
}

// A missing file is a remark and not a failure: the status stays 0 and the other pictures are
// handled. The total leaves the entry out, 3 x 3000 = 9000 bytes. The remark has to appear under
// --quiet too, and exact equality of standard error shows that it is given once.
TEST_F(CliTest, EntryWithoutAFileIsPassedOverAndNamedOnStandardError) {
  // Directory 1, 2, 3, 4; the camera has no file for picture 2.
  Start({"--pictures", "4", "--picture-size", "3000", "--missing=2"});
  const CliResult list = RunCli({"list", "--device", emulator->Device()});
  ASSERT_EQ(list.exitStatus, 0) << list.err;
  EXPECT_EQ(list.err, "picture 2: the camera has no file for it\n");
  EXPECT_EQ(Lines(list.out).back(), "Total: 3 pictures, 9000 bytes");
  Start({"--pictures", "4", "--picture-size", "3000", "--missing=2"});
  const CliResult copy = RunCli(Copy({"--all", "--quiet"}));
  ASSERT_EQ(copy.exitStatus, 0) << copy.err;
  EXPECT_EQ(copy.err, "picture 2: the camera has no file for it\n");
  EXPECT_EQ(OutputFiles(".jpg").size(), 3u);
  for (const int n : {1, 3, 4}) {
    bool found = false;
    for (const auto& f : OutputFiles(".jpg")) {
      // The first 126 bytes of a JPEG copy are its header and differ from the camera's file, so
      // only the rest is compared. Each copy is tried in turn because the test assumes nothing
      // about which file name belongs to which picture.
      found = found || ReadText(f).substr(126) == Dumped(n).substr(126);
    }
    EXPECT_TRUE(found) << "picture " << n;
  }
}

TEST_F(CliTest, PagesOfCameraFilesAreRefusedBeforeThePortIsOpened) {
  Start({"--pictures", "1"});
  const CliResult r = RunCli(Copy({"--all", "--format", "camera", "--html"}));
  EXPECT_EQ(r.exitStatus, 64);
  EXPECT_NE(r.err.find("HTML pages are made for JPEG pictures only"), std::string::npos) << r.err;
  // No frame from the host means that the refusal came before any command went to the camera.
  // Nothing may have been written either.
  EXPECT_TRUE(emulator->HostFrames().empty());
  EXPECT_TRUE(fs::is_empty(folder / "out"));
}

// The exit status is the same number that the message gives as its code, 10. The session must
// still be closed properly after the failure.
TEST_F(CliTest, ListFailureShowsTheMessageAndExitsWithItsCode) {
  Start({"--pictures", "8", "--short-query=6"});
  const CliResult r = RunCli({"list", "--device", emulator->Device()});
  EXPECT_EQ(r.exitStatus, 10);
  EXPECT_NE(r.err.find("**E20**\nUnknown error.code=10"), std::string::npos) << r.err;
  EXPECT_TRUE(EndedWithDisconnect());
}

TEST_F(CliTest, CopyAllJpegCopiesEveryPictureWithASummary) {
  Start({"--pictures", "3", "--picture-size", "5000"});
  const CliResult r = RunCli(Copy({"--all"}));
  ASSERT_EQ(r.exitStatus, 0) << r.err << r.out;
  const auto files = OutputFiles(".jpg");
  ASSERT_EQ(files.size(), 3u);
  for (const auto& f : files) {
    const std::string jpeg = ReadText(f);
    EXPECT_EQ(jpeg.size(), 5000u);
    // The text "SHOT:" has to stand at byte 24, inside the header that the JPEG copy gets.
    EXPECT_EQ(jpeg.substr(24, 5), "SHOT:");
  }
  // Standard output holds the results only; the pictures being copied are
  // told on standard error.
  EXPECT_NE(r.err.find("Copying Cell 1 (Pic 1, 5000 bytes) -> "), std::string::npos) << r.err;
  // Compares the entire standard output, so any line besides these two fails the test, while the
  // end of the summary after the byte total stays free. The next check fixes the beginning of the
  // summary.
  EXPECT_EQ(r.out, "Finished!\n" + SummaryLine(r.out) + "\n");
  EXPECT_EQ(SummaryLine(r.out).rfind("Summary: copied 3, skipped 0, failed 0, 15000 bytes", 0), 0u)
      << r.out;
  // Not a terminal: plain lines, no redrawn progress bar.
  EXPECT_EQ(r.err.find('\r'), std::string::npos);
  EXPECT_TRUE(EndedWithDisconnect());
}

// "1,3-4" mixes a single cell with a range and means cells 1, 3 and 4, so 3 x 3000 = 9000 bytes.
// In the camera format the copies are compared whole with the dumped files, header included, and
// in no particular order.
TEST_F(CliTest, CopySelectedCellsInCameraFormatOnce) {
  Start({"--pictures", "5", "--picture-size", "3000"});
  const CliResult r = RunCli(Copy({"--select", "1,3-4", "--format", "camera"}));
  ASSERT_EQ(r.exitStatus, 0) << r.err << r.out;
  const auto files = OutputFiles(".pmp");
  ASSERT_EQ(files.size(), 3u);
  std::vector<std::string> contents;
  for (const auto& f : files) contents.push_back(ReadText(f));
  for (int n : {1, 3, 4}) {
    EXPECT_NE(std::find(contents.begin(), contents.end(), Dumped(n)), contents.end()) << n;
  }
  EXPECT_NE(r.out.find("Summary: copied 3, skipped 0, failed 0, 9000 bytes"), std::string::npos);
  EXPECT_TRUE(EndedWithDisconnect());
}

TEST_F(CliTest, CopyWithHtmlWritesPagesAndTheIndex) {
  Start({"--pictures", "2"});
  const CliResult r = RunCli(Copy({"--all", "--html"}));
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(OutputFiles(".htm").size(), 3u);  // two pages and DSCINDEX.htm
  EXPECT_TRUE(fs::exists(folder / "out" / "DSCINDEX.htm"));
}

// One row of the exit status table: how the emulator is to misbehave, what the copy is asked for,
// and the status that must come out. The name becomes part of the test's name, so it has to be
// unique and made of letters, digits and underscores.
struct ExitCase {
  std::string name;
  std::vector<std::string> emulatorArguments;
  std::vector<std::string> copyArguments;
  int status;
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as ExitCase.
// It makes a failure show the row's name in place of a dump of the object.
void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds the parameter without bringing in a second ::testing::Test base, which
// TestWithParam would do beside CliTest.
class CliExitStatus : public CliTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(CliExitStatus, FailureGivesItsStatus) {
  Start(GetParam().emulatorArguments);
  const CliResult r = RunCli(Copy(GetParam().copyArguments));
  EXPECT_EQ(r.exitStatus, GetParam().status) << r.out << r.err;
  // No row may leave a JPEG behind, even one that fails in the middle of a picture. In "time_out"
  // reads 1 to 4 belong to the listing and read 6 falls into the first copy, so the first picture
  // has been begun but never completed.
  EXPECT_TRUE(OutputFiles(".jpg").empty());
}

// Where a fault is counted, its number decides which step of the session it hits. If the program
// comes to send more or fewer commands before the first copy, these counts have to move with it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliExitStatus,
    ::testing::Values(
        // Reads 1 and 2 are the directory's, 3 and 4 the records', 5 on the first copy's.
        ExitCase{"time_out",
                 {"--pictures", "2", "--picture-size", "3000", "--no-answer=read@6"},
                 {"--all"},
                 1},
        ExitCase{"checksum", {"--pictures", "2", "--bad-checksum=identify"}, {"--all"}, 2},
        ExitCase{"echo", {"--pictures", "2", "--echo=status@3"}, {"--all"}, 3},
        // Two short replies pass in the listing; the copy's query gets the third.
        ExitCase{"short_query", {"--pictures", "2", "--short-query=3"}, {"--select", "1"}, 4},
        ExitCase{"too_many_short_replies", {"--pictures", "8", "--short-query=6"}, {"--all"}, 10},
        ExitCase{"wrong_length", {"--pictures", "1", "--wrong-length=1"}, {"--all"}, 5},
        // The record read brought no data: nothing to check the length against.
        ExitCase{"record_never_read", {"--pictures", "1", "--empty-first-block"}, {"--all"}, 5},
        ExitCase{"cell_not_on_camera", {"--pictures", "2"}, {"--select", "3"}, 64},
        ExitCase{"usage", {"--pictures", "1"}, {"--all", "--select", "1"}, 64}),
    [](const auto& info) { return info.param.name; });

// Starts the emulator by hand on a prepared store, without Start, so there is no dump folder
// option and Dumped has nothing to read here.
TEST_F(CliTest, WrongPictureRecordGives8) {
  fs::create_directories(folder / "store");
  // The stream is a temporary and is closed at the end of this statement, so the file is complete
  // on disk before the emulator starts. Its 3000 equal bytes hold no proper picture record.
  std::ofstream(folder / "store" / "PSN00001.PMP", std::ios::binary) << std::string(3000, '\x11');
  emulator = std::make_unique<EmulatorProcess>(
      std::vector<std::string>{"--store", (folder / "store").string()});
  const CliResult r = RunCli(Copy({"--all"}));
  EXPECT_EQ(r.exitStatus, 8) << r.err;
  EXPECT_NE(r.err.find("**E20**\nUnknown header."), std::string::npos) << r.err;
  EXPECT_TRUE(EndedWithDisconnect());
}

// The members point at string literals, which live for the whole program, so rows can be copied
// freely. The message is searched for as one piece, line ends included.
struct LostLineCase {
  const char* name;
  const char* language;
  const char* message;
};

void PrintTo(const LostLineCase& c, std::ostream* os) { *os << c.name; }

class CliLostLine : public CliTest, public ::testing::WithParamInterface<LostLineCase> {};

TEST_P(CliLostLine, LineThatGoesAwayHasAStatusAndALineOfItsOwn) {
  // The line goes dead in the middle of the picture's blocks.
  Start({"--pictures", "1", "--picture-size", "5000", "--drop-after=3000"});
  const CliResult r = RunCli(Copy({"--all", "--quiet", "--lang", GetParam().language}));
  // A lost line has the status 11, apart from the 1 of a camera that merely does not answer in
  // time. The message must appear although --quiet is given.
  EXPECT_EQ(r.exitStatus, 11) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  // No part of the picture is left.
  EXPECT_TRUE(fs::is_empty(folder / "out"));
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliLostLine,
    ::testing::Values(
        LostLineCase{"English", "en",
                     "**E20**\nPort error.\nThe connection to the camera was lost: check the "
                     "cable and the adapter.\n"},
        LostLineCase{"Japanese", "ja",
                     "**E20**\nポートエラーです\nカメラとの接続が切れました。ケーブルとアダプタを"
                     "確かめてください。\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// No emulator is started, so the arguments are written out here: Copy would go through a null
// pointer.
TEST_F(CliTest, PortThatCannotBeOpenedGives69) {
  const CliResult r = RunCli({"copy", "--device", (folder / "no-such-device").string(), "--out",
                              (folder / "out").string(), "--all"});
  EXPECT_EQ(r.exitStatus, 69) << r.err;
}

TEST_F(CliTest, MissingOutputFolderIsMadeAndSaidSo) {
  Start({"--pictures", "1"});
  // Neither "new" nor "photos" exists yet, so the program has to make the parent folder as well.
  const fs::path missing = folder / "new" / "photos";
  const CliResult r =
      RunCli({"copy", "--device", emulator->Device(), "--out", missing.string(), "--all"});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_NE(r.err.find("Created the output folder: " + missing.string()), std::string::npos)
      << r.err;
  // A default-constructed directory_iterator is the end of every listing, so the distance is the
  // number of entries: the one picture and no leftover beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(missing), fs::directory_iterator()), 1);
}

TEST_F(CliTest, OutputFolderThatIsNoFolderGives74BeforeTheCameraIsAsked) {
  Start({"--pictures", "1"});
  // A regular file stands where the folder should be, so the path exists but nothing can be
  // created inside it.
  std::ofstream(folder / "a-file") << "not a folder";
  const CliResult r = RunCli(
      {"copy", "--device", emulator->Device(), "--out", (folder / "a-file").string(), "--all"});
  EXPECT_EQ(r.exitStatus, 74);
  EXPECT_NE(r.err.find("The output folder cannot be used: "), std::string::npos);
  EXPECT_TRUE(emulator->HostFrames().empty());
}

// The file system has 64 x 1024 = 65536 bytes and the pictures need 3 x 25000 = 75000. Two of them
// take 50000 and leave 15536, too little for the third. Just that one is skipped, and the status
// tells that the run was not complete.
TEST_F(CliTest, PicturesOverTheFreeSpaceAreSkippedWithAMessage) {
  testing::SmallTmpfs disk(64 * 1024);
  // Where the small file system cannot be mounted, the test is skipped with the reason and does
  // not count as failed.
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  Start({"--pictures", "3", "--picture-size", "25000"});
  const CliResult r =
      RunCli({"copy", "--device", emulator->Device(), "--out", disk.Path(), "--all"});
  EXPECT_EQ(r.exitStatus, 74) << r.out << r.err;
  EXPECT_NE(r.err.find("Cell 3 (Pic 3, 25000 bytes): skipped: not enough free space"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Free 65536 bytes, Tot.Size 75000 bytes"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("skipped 1"), std::string::npos) << r.out;
  // No success message: a picture is still pending.
  EXPECT_EQ(r.out.find("Finished!"), std::string::npos);
}

// A picture of 80000 bytes is larger than the whole disk of 65536, so neither of the two fits even
// alone. The first line of standard output must then say that nothing was copied. Both languages
// share one disk, which works because each round has to leave it empty.
TEST_F(CliTest, RunThatCopiedNothingForLackOfSpaceSaysSoNotFinished) {
  testing::SmallTmpfs disk(64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  for (const auto& [language, said] :
       {std::pair<std::string, std::string>{"en", "No picture was copied: not enough free space"},
        std::pair<std::string, std::string>{
            "ja", "空き容量が足りないため、写真は 1 枚もコピーされませんでした"}}) {
    Start({"--pictures", "2", "--picture-size", "80000"});
    const CliResult r = RunCli({"copy", "--device", emulator->Device(), "--out", disk.Path(),
                                "--select", "1-2", "--lang", language});
    EXPECT_EQ(r.exitStatus, 74) << r.out << r.err;
    EXPECT_EQ(r.out.rfind(said + "\n", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("Finished!"), std::string::npos) << r.out;
    EXPECT_EQ(std::distance(fs::directory_iterator(disk.Path()), fs::directory_iterator()), 0);
  }
}

TEST_F(CliTest, CtrlCCancelsAtTheNextCommandDeletesThePartialFileAndExits9) {
  Start({"--pictures", "2", "--picture-size", "30000", "--speed", "38400"});
  // The callback may run many times during the copy; this flag limits it to one signal. It is
  // captured by reference and so can be read after the run.
  bool sent = false;
  CliRunOptions options;
  options.whileRunning = [&](pid_t pid, const std::string& written) {
    // Waits until a copy is announced, so that the signal arrives with a picture under way and not
    // during the start of the session.
    if (!sent && written.find("Copying") != std::string::npos) {
      sent = true;
      ::kill(pid, SIGINT);
    }
  };
  const CliResult r = RunCliWith(Copy({"--all"}), options);
  // If the program ended before the signal was sent, the checks below would say nothing about
  // cancelling, so the test stops here.
  ASSERT_TRUE(sent);
  EXPECT_EQ(r.exitStatus, 9) << r.out << r.err;
  EXPECT_NE(r.err.find("**E20**\nTerminated."), std::string::npos) << r.err;
  EXPECT_TRUE(OutputFiles(".jpg").empty());
  EXPECT_TRUE(EndedWithDisconnect());
}

// The counterpart of the check for '\r' in the plain JPEG copy. Only standard error is put on a
// terminal here; standard output is not, and it must stay free of redrawn lines.
TEST_F(CliTest, ProgressBarOnlyOnATerminal) {
  Start({"--pictures", "1", "--picture-size", "12000", "--speed", "38400"});
  CliRunOptions options;
  options.errorOnTerminal = true;
  const CliResult r = RunCliWith(Copy({"--all"}), options);
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_NE(r.err.find('\r'), std::string::npos);
  EXPECT_NE(r.err.find("100%  12000/12000 bytes"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[###"), std::string::npos);
  EXPECT_NE(r.err.find("ETA"), std::string::npos);
  // The whole run's share follows the picture's.
  EXPECT_NE(r.err.find("| 1/1  100%  12000/12000 bytes"), std::string::npos) << r.err;
  // The results stay plain for a pipe.
  EXPECT_EQ(r.out.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace tovrex

namespace tovrex {
namespace {

// Pictures already in the output folder, told by their content.
class CliAlreadyThere : public CliTest {
 protected:
  // Each call starts a new emulator but keeps the output folder, as if the camera were connected
  // again later. The tests rely on equal arguments giving equal pictures, so that a later run can
  // recognise the earlier copies.
  CliResult CopyFromCamera(int pictures, std::vector<std::string> extra) {
    Start({"--pictures", std::to_string(pictures), "--picture-size", "4000"});
    return RunCli(Copy(std::move(extra)));
  }
  // OutputFiles(".jpg") does not see the renamed "holiday.JPG" because of its capital letters, so
  // that file is added separately and the count stays right before and after the rename.
  std::size_t Pictures() const { return OutputFiles(".jpg").size() + Renamed(); }
  std::size_t Renamed() const { return fs::exists(folder / "out" / "holiday.JPG") ? 1 : 0; }
};

// The folder goes through four runs that build on one another: 3 copied, none copied, 1 copied,
// then all 4 again. The picture counts are 3, 3, 4 and 4 + 4 = 8. Their order cannot be changed.
TEST_F(CliAlreadyThere, SecondCopyWritesNothingAThirdOnlyTheNewPictureCopyAgainAll) {
  ASSERT_EQ(CopyFromCamera(3, {"--all", "--html"}).exitStatus, 0);
  ASSERT_EQ(Pictures(), 3u);

  // The same camera again: nothing is written, and the user is told why.
  const CliResult second = CopyFromCamera(3, {"--all", "--html"});
  EXPECT_EQ(second.exitStatus, 0) << second.err;
  EXPECT_EQ(Pictures(), 3u);
  EXPECT_EQ(second.out.rfind("Every picture is already in the folder\n", 0), 0u) << second.out;
  EXPECT_EQ(second.out.find("Finished!"), std::string::npos);
  EXPECT_NE(SummaryLine(second.out).find("copied 0, skipped 0, failed 0, already there 3"),
            std::string::npos)
      << second.out;
  EXPECT_NE(second.err.find("Cell 2 (Pic 2, 4000 bytes): already in the folder as "),
            std::string::npos)
      << second.err;

  // A photo program renamed one copy; the camera has a new picture.
  fs::rename(OutputFiles(".jpg").front(), folder / "out" / "holiday.JPG");
  // Has to be read before the third run, which adds to this page.
  const std::string indexBefore = ReadText(folder / "out" / "DSCINDEX.htm");
  const CliResult third = CopyFromCamera(4, {"--all", "--html"});
  EXPECT_EQ(third.exitStatus, 0) << third.err;
  EXPECT_EQ(Pictures(), 4u);
  EXPECT_NE(SummaryLine(third.out).find("copied 1, skipped 0, failed 0, already there 3"),
            std::string::npos)
      << third.out;
  // The index page gets the entry of the one picture copied.
  const std::string index = ReadText(folder / "out" / "DSCINDEX.htm");
  // Counts the image tags of a page. The search goes on one character after each hit, so the same
  // tag is never counted twice.
  const auto entries = [](const std::string& page) {
    std::size_t n = 0;
    for (std::size_t at = page.find("<IMG SRC="); at != std::string::npos;
         at = page.find("<IMG SRC=", at + 1)) {
      ++n;
    }
    return n;
  };
  EXPECT_EQ(entries(index), entries(indexBefore) + 1);

  const CliResult again = CopyFromCamera(4, {"--all", "--copy-again"});
  EXPECT_EQ(again.exitStatus, 0) << again.err;
  EXPECT_EQ(Pictures(), 8u);
}

// Starts from a folder that holds only cell 2. Selecting 1-2 then copies cell 1 and passes over
// cell 2, which makes 2 files. Selecting 2 alone adds nothing, and with --copy-again it adds a
// second copy, which makes 3.
TEST_F(CliAlreadyThere, ChosenPictureAlreadyThereIsPassedOverUnlessCopiedAgain) {
  ASSERT_EQ(CopyFromCamera(3, {"--select", "2"}).exitStatus, 0);
  const CliResult r = CopyFromCamera(3, {"--select", "1-2"});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_NE(r.err.find("Cell 2: already in the folder as "), std::string::npos) << r.err;
  EXPECT_NE(SummaryLine(r.out).find("copied 1, skipped 0, failed 0, already there 1"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(Pictures(), 2u);
  const CliResult only = CopyFromCamera(3, {"--select", "2"});
  EXPECT_EQ(only.exitStatus, 0);
  EXPECT_NE(SummaryLine(only.out).find("copied 0"), std::string::npos) << only.out;
  EXPECT_EQ(CopyFromCamera(3, {"--select", "2", "--copy-again"}).exitStatus, 0);
  EXPECT_EQ(Pictures(), 3u);
}

TEST_F(CliAlreadyThere, ListNamesTheFileEachPictureHasInTheFolder) {
  ASSERT_EQ(CopyFromCamera(2, {"--select", "1", "--format", "camera"}).exitStatus, 0);
  // The name is taken from the folder, not written into the test, and both listings must show
  // precisely this name.
  const std::string copied = OutputFiles(".pmp").front().filename().string();
  Start({"--pictures", "2", "--picture-size", "4000"});
  const CliResult table =
      RunCli({"list", "--device", emulator->Device(), "--out", (folder / "out").string()});
  ASSERT_EQ(table.exitStatus, 0) << table.err;
  const auto lines = Lines(table.out);
  ASSERT_EQ(lines.size(), 4u) << table.out;
  EXPECT_NE(lines[0].find("In the folder"), std::string::npos);
  // The file name is the last column, so the row has to end with it. The picture that was not
  // copied shows "-" there.
  EXPECT_EQ(lines[1].substr(lines[1].size() - copied.size()), copied);
  EXPECT_EQ(lines[2].substr(lines[2].size() - 1), "-");

  Start({"--pictures", "2", "--picture-size", "4000"});
  const CliResult json = RunCli(
      {"list", "--device", emulator->Device(), "--out", (folder / "out").string(), "--json"});
  ASSERT_EQ(json.exitStatus, 0) << json.err;
  QJsonParseError error;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out;
  const QJsonArray pictures = document.array();
  ASSERT_EQ(pictures.size(), 2);
  // The object is const, so reading a key that is missing gives an undefined value and adds
  // nothing. toInt then yields 0 and isString yields false, so an absent key fails these checks as
  // a wrong one does.
  const QJsonObject first = pictures[0].toObject();
  EXPECT_EQ(first["cell"].toInt(), 1);
  EXPECT_EQ(first["pictureNumber"].toInt(), 1);
  EXPECT_EQ(first["fileSize"].toInt(), 4000);
  EXPECT_EQ(first["inFolder"].toString().toStdString(), copied);
  EXPECT_TRUE(pictures[1].toObject()["inFolder"].isNull());
  EXPECT_EQ(first["shotTime"].toString().size(), 19);  // 1997-05-24T16:20:48
  for (const char* key : {"quality", "shutter", "rotation", "text"}) {
    EXPECT_TRUE(first[key].isString()) << key;
  }
  EXPECT_TRUE(first["flash"].isBool());
}

// A file name with a backslash and quotes is carried whole by the JSON
// listing: each is escaped, and the document reads back to the name.
TEST_F(CliAlreadyThere, JsonCarriesAFileNameWithBackslashesAndQuotesWhole) {
  ASSERT_EQ(CopyFromCamera(2, {"--select", "1", "--format", "camera"}).exitStatus, 0);
  const fs::path copied = OutputFiles(".pmp").front();
  const std::string odd = "say \"hi\" \\ back\\slash.pmp";
  // The picture must still be found under its new name, since it is told by its content.
  fs::rename(copied, copied.parent_path() / odd);
  Start({"--pictures", "2", "--picture-size", "4000"});
  const CliResult json = RunCli(
      {"list", "--device", emulator->Device(), "--out", (folder / "out").string(), "--json"});
  ASSERT_EQ(json.exitStatus, 0) << json.err;
  // Checks the raw text first: each quote is preceded by a backslash and each backslash is
  // doubled. Parsing the document afterwards shows that the escapes lead back to the name.
  EXPECT_NE(json.out.find("say \\\"hi\\\" \\\\ back\\\\slash.pmp"), std::string::npos) << json.out;
  QJsonParseError error;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out;
  EXPECT_EQ(document.array()[0].toObject()["inFolder"].toString().toStdString(), odd);
}

}  // namespace
}  // namespace tovrex

namespace tovrex {
namespace {

TEST_F(CliTest, IndexPageWithoutABodyLineIsKeptToldOnceAndExits73) {
  Start({"--pictures", "3", "--picture-size", "3000"});
  // A page another program wrote, with its body tag indented.
  const std::string page = "<HTML>\r\n<HEAD><TITLE>mine</TITLE></HEAD>\r\n  <BODY>\r\n</HTML>\r\n";
  // Written in binary so that the CR LF line ends stay as given and the page can be compared byte
  // for byte after the run.
  std::ofstream(folder / "out" / "DSCINDEX.htm", std::ios::binary) << page;
  const CliResult r = RunCli(Copy({"--all", "--html", "--quiet"}));
  EXPECT_EQ(r.exitStatus, 73) << r.err;
  // Equality, not a search: the message appears once for the run, not once for each of the three
  // pictures, and nothing else is told. The pictures themselves are still copied, as the last
  // check shows.
  EXPECT_EQ(r.err,
            "The index page DSCINDEX.htm has no line that begins with <BODY, so the pictures of "
            "this run could not be entered in it. The page is unchanged.\n");
  EXPECT_EQ(ReadText(folder / "out" / "DSCINDEX.htm"), page);
  EXPECT_EQ(OutputFiles(".jpg").size(), 3u);
}

}  // namespace
}  // namespace tovrex

namespace tovrex {
namespace {

// Converts a local wall clock time, with the ordinary year and month, to seconds. struct tm counts
// years from 1900 and months from 0, so May 1997 becomes 97 and 4.
std::time_t LocalSeconds(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // A negative value lets mktime find out whether summer time applied on that date; a fixed 0
  // could put the result an hour off in zones that have it.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// Whole seconds, as in LocalSeconds. A file that does not exist gives 0, so the empty path that
// CopyOf returns for a missing copy fails the comparisons below.
std::time_t ModifiedAt(const fs::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// The picture's own shot time as the time of its files.
class CliShotTimes : public CliTest {
 protected:
  // A camera of three pictures: shot in 1997, in 2003 (a year 00 to 69 is
  // 20xx), and one whose stamp is no date (month 0).
  void StartStore() {
    const fs::path store = folder / "store";
    fs::create_directories(store);
    const std::vector<std::vector<std::uint8_t>> shots = {
        {97, 5, 23, 14, 7, 41}, {3, 12, 31, 23, 59, 58}, {97, 0, 23, 10, 0, 0}};
    // Every file gets a size of its own, 3000, 3001 and 3002 bytes, and this is what CopyOf tells
    // the copies by. File numbers start at 1, so index 0 becomes "PSN00001.PMP".
    for (std::size_t i = 0; i < shots.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "PSN%05zu.PMP", i + 1);
      const Bytes file = testing::MakeCameraFile(3000 + static_cast<int>(i), 0x33, shots[i]);
      std::ofstream(store / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(file.data()),
                 static_cast<std::streamsize>(file.size()));
    }
    emulator =
        std::make_unique<EmulatorProcess>(std::vector<std::string>{"--store", store.string()});
  }
  // The copy of cell `cell` by its size.
  fs::path CopyOf(int cell, const std::string& extension) const {
    for (const auto& f : OutputFiles(extension)) {
      // Reverses the sizes given in StartStore: cell 2 is 3000 + 2 - 1 = 3001 bytes. This holds
      // because a copy has the same size as the camera's file in both formats.
      if (fs::file_size(f) == static_cast<std::uintmax_t>(3000 + cell - 1)) return f;
    }
    return {};
  }
};

TEST_F(CliShotTimes, FilesAndPagesGetTheShotTimeInBothFormats) {
  for (const bool jpeg : {true, false}) {
    // The second round starts with an empty folder, so pictures of the JPEG round cannot be taken
    // for ones already there.
    fs::remove_all(folder / "out");
    fs::create_directories(folder / "out");
    StartStore();
    // Taken before the program runs, so a file that keeps the time of its copying cannot be older
    // than this.
    const std::time_t before = std::time(nullptr);
    std::vector<std::string> extra{"--all", "--quiet", "--format", jpeg ? "jpeg" : "camera"};
    if (jpeg) extra.push_back("--html");
    const CliResult r = RunCli(Copy(extra));
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::string extension = jpeg ? ".jpg" : ".pmp";
    EXPECT_EQ(ModifiedAt(CopyOf(1, extension)), LocalSeconds(1997, 5, 23, 14, 7, 41)) << extension;
    EXPECT_EQ(ModifiedAt(CopyOf(2, extension)), LocalSeconds(2003, 12, 31, 23, 59, 58))
        << extension;
    // No real date: the time of the copy stays.
    EXPECT_GE(ModifiedAt(CopyOf(3, extension)), before) << extension;
    if (jpeg) {
      // A page has the name of its picture with another extension, and it gets the shot time too.
      // Pages are made for JPEG copies only, so the camera format round has none to check.
      fs::path page = CopyOf(2, extension);
      page.replace_extension(".htm");
      EXPECT_EQ(ModifiedAt(page), LocalSeconds(2003, 12, 31, 23, 59, 58));
    }
  }
}

// Returns standard output and standard error together, so a tool's complaint shows up in the text
// of a failed check. The exit status is dropped, and a pipe that cannot be opened gives an empty
// string.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[512];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// Copies one picture twice, without and with --exif, and compares the two files. ImageMagick's
// '%#' is a signature of the decoded pixels, so the last check holds although the bytes of the
// files differ.
TEST_F(CliTest, ExifSegmentOnlyWhenAskedAndPhotoProgramsReadItsDate) {
  // command -v prints nothing for a program that is not found, so empty output means that the tool
  // is absent.
  if (Shell("command -v identify").empty() || Shell("command -v exiv2").empty()) {
    GTEST_SKIP() << "identify (ImageMagick) or exiv2 is not installed";
  }
  Start({"--pictures", "1", "--picture-size", "20000"});
  ASSERT_EQ(RunCli(Copy({"--all", "--quiet"})).exitStatus, 0);
  const fs::path plain = OutputFiles(".jpg").front();
  Start({"--pictures", "1", "--picture-size", "20000"});
  // Without --copy-again the picture would be recognised from the first run and passed over, and
  // there would be no second file to examine.
  ASSERT_EQ(RunCli(Copy({"--all", "--quiet", "--exif", "--copy-again"})).exitStatus, 0);
  fs::path withExif;
  for (const auto& f : OutputFiles(".jpg")) {
    // The folder holds two JPEG files by now, so the one that is not the first copy is the one
    // with the segment.
    if (f != plain) withExif = f;
  }
  ASSERT_FALSE(withExif.empty());
  // Without the option the bytes are the camera's after the header, as ever.
  EXPECT_EQ(ReadText(plain).substr(126), Dumped(1).substr(126));
  EXPECT_EQ(ReadText(plain).find("Exif"), std::string::npos);
  const std::string date =
      Shell("identify -format '%[EXIF:DateTimeOriginal]' '" + withExif.string() + "'");
  EXPECT_EQ(date, "1997:05:24 16:20:48") << date;
  const std::string tags = Shell("exiv2 -pt '" + withExif.string() + "'");
  EXPECT_NE(tags.find("Exif.Photo.DateTimeOriginal"), std::string::npos) << tags;
  EXPECT_NE(tags.find("Exif.Image.Model"), std::string::npos) << tags;
  // It still decodes as the same picture.
  EXPECT_EQ(Shell("identify -format '%#' '" + withExif.string() + "'"),
            Shell("identify -format '%#' '" + plain.string() + "'"));
}

}  // namespace
}  // namespace tovrex

namespace tovrex {
namespace {

// The emulated camera answers at 9600 only. The program has to find that speed itself, name it on
// standard error and then copy both pictures as usual.
TEST_F(CliTest, CopyFindsTheCamerasSpeedWhenAskedAndSaysWhich) {
  Start({"--pictures", "2", "--picture-size", "3000", "--camera-speed", "9600"});
  const CliResult r = RunCli(Copy({"--all", "--speed", "auto"}));
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_NE(r.err.find("9600 bit/s"), std::string::npos) << r.err;
  EXPECT_EQ(OutputFiles(".jpg").size(), 2u);
}

// The camera speaks 9600 and no speed is given to the program, so its first contact times out. The
// message has to begin with the error and the device, and then point to the speeds worth trying.
TEST_F(CliTest, SessionStartThatTimesOutNamesTheDeviceAndTheOtherSpeeds) {
  Start({"--pictures", "1", "--camera-speed", "9600"});
  const CliResult r = RunCli(Copy({"--all"}));
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.err.rfind("**E20**\nTime out.\nDevice: " + emulator->Device() + "\n", 0), 0u)
      << r.err;
  EXPECT_NE(r.err.find("19200 or 9600"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tovrex
