// Archive-grade copies through tovrex-cli against the emulator: both files
// of a picture from one read, the inventory per format and in subfolders,
// names and folders from the shot time, the checksum list and verify.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/cli_process.h"
#include "support/emulator_process.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

using testing::CliResult;
using testing::RunCli;

// Reads the bytes unchanged, carriage returns and zero bytes included. A file that cannot be
// opened comes back as an empty string.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The camera path of picture `number` as the frame log writes its bytes.
std::string PathHex(int number) {
  // Picture 7 gives /PIC_CAM/PIC00000/PSN00007.PMP: 30 characters and the terminator, which fit
  // the 40 bytes. The three digits keep the name at this length up to picture 999.
  char path[40];
  std::snprintf(path, sizeof path, "/PIC_CAM/PIC00000/PSN00%03d.PMP", number);
  std::string hex;
  for (const char* c = path; *c != '\0'; ++c) {
    char byte[4];
    // The cast keeps a byte of 80 hex or more from being widened to a negative int. Each byte
    // becomes two digits and a space, so a slash is "2F ", matching the spacing of the logged
    // frames.
    std::snprintf(byte, sizeof byte, "%02X ", static_cast<unsigned char>(*c));
    hex += byte;
  }
  return hex;
}

// Start() has to run before Copy(), Opens() or any use of the emulator, which is null until then.
// The output folder is not created here: a copy makes it, or the test does when no copy comes
// first.
class ArchiveCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = temp.Path();
    out = folder / "out";
  }
  // The dump folder must exist when the emulator starts. Dumped() later reads the emulator's own
  // picture files from it, as the reference for what a copy should contain.
  void Start(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"--dump", (folder / "camera").string()});
    fs::create_directories(folder / "camera");
    emulator = std::make_unique<EmulatorProcess>(arguments);
  }
  CliResult Run(std::vector<std::string> arguments) {
    // The folder goes in right behind the command name, so the list must hold at least the
    // command: {"verify"} becomes verify --out DIR. Tests that need another folder call RunCli
    // directly.
    arguments.insert(arguments.begin() + 1, {"--out", out.string()});
    return RunCli(arguments);
  }
  CliResult Copy(std::vector<std::string> extra) {
    std::vector<std::string> a{"copy", "--device", emulator->Device(), "--all"};
    a.insert(a.end(), extra.begin(), extra.end());
    return Run(a);
  }
  // Every file below the output folder, by its path there.
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    // Throws when the output folder does not exist, so a test calls this only after a copy or
    // after creating the folder.
    for (const auto& e : fs::recursive_directory_iterator(out)) {
      if (e.is_regular_file()) files.push_back(fs::relative(e.path(), out).string());
    }
    // Directory order is unspecified; tests compare with fixed lists and pick entries by position,
    // so the order has to be fixed here.
    std::sort(files.begin(), files.end());
    return files;
  }
  // How often picture `number` was opened since the log's frame `from`: once
  // for its record in a listing, once for each whole read.
  int Opens(int number, std::size_t from = 0) const {
    // The bytes ahead of the path restrict the match to frames that open the picture; the path
    // alone could also occur in other commands.
    const std::string open = "02 0A 00 00 " + PathHex(number);
    // Kept in a variable so that begin and end come from the same list. Frames before `from` are
    // skipped, which lets a test count one run on its own; `from` must not exceed the number of
    // frames logged.
    const auto frames = emulator->HostFrames();
    return static_cast<int>(
        std::count_if(frames.begin() + static_cast<std::ptrdiff_t>(from), frames.end(),
                      [&](const std::string& f) { return f.find(open) != std::string::npos; }));
  }
  std::string Dumped(int number) const {
    char name[32];
    std::snprintf(name, sizeof name, "PSN%05d.PMP", number);
    return ReadText(folder / "camera" / name);
  }
  bool Sha256sumPasses() const {
    // The list names files relative to the output folder, hence the change of directory. --strict
    // makes a badly formed line fail the check as well, not just a wrong sum.
    const std::string check =
        "cd '" + out.string() + "' && sha256sum --quiet --strict -c SHA256SUMS >/dev/null 2>&1";
    return std::system(check.c_str()) == 0;
  }

  testing::TempFolder temp;
  fs::path folder;
  fs::path out;
  std::unique_ptr<EmulatorProcess> emulator;
};

TEST_F(ArchiveCopy, BothFormatsComeFromOneReadOfEachPicture) {
  Start({"--pictures", "3", "--picture-size", "5000"});
  const CliResult r = Copy({"--format", "both", "--html", "--filename", "%n"});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  const std::vector<std::string> files = Files();
  // 3 x 3 files and one index make 10. The index sorts last because its name begins with a letter
  // and the others with a digit, so the loop below can stop before entry 9.
  ASSERT_EQ(files.size(), 10u);  // three pairs, three pages, the index
  EXPECT_EQ(files[0], "001.htm");
  for (int number = 1; number <= 3; ++number) {
    // The listing's record, then one read.
    EXPECT_EQ(Opens(number), 2) << "picture " << number;
  }
  // Each picture takes three neighbouring entries, sorted as .htm, .jpg, .pmp: i = 3 is picture 2,
  // whose stem 002 is what remains after cutting the four characters of ".htm".
  for (std::size_t i = 0; i < 9; i += 3) {
    const std::string stem = files[i].substr(0, files[i].size() - 4);
    EXPECT_EQ(files[i], stem + ".htm");
    EXPECT_EQ(files[i + 1], stem + ".jpg");
    EXPECT_EQ(files[i + 2], stem + ".pmp");
    const std::string jpeg = ReadText(out / files[i + 1]);
    const std::string camera = ReadText(out / files[i + 2]);
    // Comparing inside EXPECT_TRUE keeps thousands of raw bytes out of a failure's message.
    EXPECT_TRUE(camera == Dumped(static_cast<int>(i / 3) + 1)) << files[i + 2] << " byte for byte";
    ASSERT_EQ(jpeg.size(), camera.size());
    EXPECT_EQ(jpeg.substr(0, 4), "\xFF\xD8\xFF\xE0");
    // The two formats have the same length and share everything from byte 126 on; the JPEG differs
    // from the camera file only in the bytes ahead of that, which start with the JPEG markers
    // checked above.
    EXPECT_TRUE(jpeg.substr(126) == camera.substr(126)) << files[i + 1];
  }
  EXPECT_NE(r.err.find(" copied " + files[1] + " " + files[2] + "\n"), std::string::npos) << r.err;
}

// A camera-format copy, then a JPEG one: the JPEG files are written, each
// picture read once more, and no camera file again.
TEST_F(ArchiveCopy, TheInventoryCountsTheFilesOfTheRunsOwnFormat) {
  Start({"--pictures", "3", "--picture-size", "4000"});
  ASSERT_EQ(Copy({"--format", "camera"}).exitStatus, 0);
  // Marks the end of the first run in the frame log, so that the counts below belong to the JPEG
  // run alone: one open for the listing and one for the read.
  const std::size_t before = emulator->HostFrames().size();
  const CliResult jpeg = Copy({"--format", "jpeg"});
  ASSERT_EQ(jpeg.exitStatus, 0) << jpeg.err;
  EXPECT_NE(jpeg.out.find("copied 3,"), std::string::npos) << jpeg.out;
  for (int number = 1; number <= 3; ++number) EXPECT_EQ(Opens(number, before), 2);
  std::vector<std::string> files = Files();
  EXPECT_EQ(std::count_if(files.begin(), files.end(),
                          [](const std::string& f) { return f.ends_with(".jpg"); }),
            3);
  EXPECT_EQ(files.size(), 6u);
  // Both are there now: a copy of both formats has nothing to write.
  const std::size_t third = emulator->HostFrames().size();
  const CliResult both = Copy({"--format", "both"});
  ASSERT_EQ(both.exitStatus, 0) << both.err;
  EXPECT_NE(both.out.find("Every picture is already in the folder"), std::string::npos);
  // A single open is the listing's record, so no picture was read a second time.
  for (int number = 1; number <= 3; ++number) EXPECT_EQ(Opens(number, third), 1);
  EXPECT_EQ(Files(), files);
}

// A copy of both formats into a folder that has only the JPEG files writes
// the camera files alone.
TEST_F(ArchiveCopy, ACopyOfBothWritesOnlyTheFileThatIsMissing) {
  Start({"--pictures", "2", "--picture-size", "3000"});
  // Without --format a copy writes JPEG files only, which sets up the folder that lacks the camera
  // files.
  ASSERT_EQ(Copy({"--filename", "%n"}).exitStatus, 0);
  const CliResult r = Copy({"--format", "both", "--filename", "%n"});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(Files(), (std::vector<std::string>{"001.jpg", "001.pmp", "002.jpg", "002.pmp"}));
  EXPECT_TRUE(ReadText(out / "002.pmp") == Dumped(2));
}

// Pictures a user sorted into folders are found there, not copied again.
TEST_F(ArchiveCopy, PicturesMovedIntoSubfoldersAreNotCopiedAgain) {
  Start({"--pictures", "3", "--picture-size", "3000"});
  ASSERT_EQ(Copy({}).exitStatus, 0);
  fs::create_directories(out / "1997/05");
  // Files() has returned its complete list before the first rename, so moving the files cannot
  // disturb the walk through the folder.
  for (const std::string& file : Files()) fs::rename(out / file, out / "1997/05" / file);
  const std::size_t before = emulator->HostFrames().size();
  const CliResult again = Copy({});
  ASSERT_EQ(again.exitStatus, 0) << again.err;
  EXPECT_NE(again.out.find("Every picture is already in the folder"), std::string::npos)
      << again.out;
  EXPECT_NE(again.err.find("already in the folder as 1997/05/"), std::string::npos) << again.err;
  // One open each is the listing alone; a second would mean that the moved files had not been
  // recognised.
  for (int number = 1; number <= 3; ++number) EXPECT_EQ(Opens(number, before), 1);
  // list --out names them by their paths too.
  const CliResult list = Run({"list", "--device", emulator->Device()});
  EXPECT_NE(list.out.find("  1997/05/"), std::string::npos) << list.out;
}

TEST_F(ArchiveCopy, NamesFromTheShotTimeGoIntoFoldersWithTheirPagesAndLinks) {
  Start({"--pictures", "2", "--picture-size", "3000"});
  // --copy-again makes the second run write pictures that are already there. Both runs produce the
  // same names from the shot time, so the second set has to give way by taking a -1 suffix.
  const std::vector<std::string> copy = {"--html", "--copy-again", "--filename",
                                         "%Y/%m/%Y%m%d-%H%M%S"};
  ASSERT_EQ(Copy(copy).exitStatus, 0);
  const CliResult again = Copy(copy);
  ASSERT_EQ(again.exitStatus, 0) << again.err;
  // Two runs of two pictures with a page each make eight files, plus the one index both runs
  // share. The -1 names come first because '-' sorts before '.'.
  EXPECT_EQ(Files(),
            (std::vector<std::string>{
                "1997/05/19970524-162048-1.htm", "1997/05/19970524-162048-1.jpg",
                "1997/05/19970524-162048.htm", "1997/05/19970524-162048.jpg",
                "1997/05/19970525-183355-1.htm", "1997/05/19970525-183355-1.jpg",
                "1997/05/19970525-183355.htm", "1997/05/19970525-183355.jpg", "DSCINDEX.htm"}));
  const std::string page = ReadText(out / "1997/05/19970524-162048-1.htm");
  // The page lies two folders below the index, so its link climbs two levels, while its picture is
  // beside it and needs only the bare name. The index, at the top, uses the whole relative path.
  EXPECT_NE(page.find("<A HREF=\"../../DSCINDEX.htm\">INDEX</A></P>\r\n"), std::string::npos);
  EXPECT_NE(page.find("<IMG SRC=\"19970524-162048-1.jpg\" WIDTH =640 HEIGHT =480></P>\r\n"),
            std::string::npos);
  const std::string index = ReadText(out / "DSCINDEX.htm");
  EXPECT_NE(index.find(" <A HREF=\"1997/05/19970524-162048-1.htm\"><IMG "
                       "SRC=\"1997/05/19970524-162048-1.jpg\" WIDTH =128 HEIGHT =96> "
                       "1997/05/19970524-162048-1.jpg</A></P>\r\n"),
            std::string::npos)
      << index;
}

TEST_F(ArchiveCopy, TheChecksumListPassesAndVerifyFindsAFlippedByteAndAMissingFile) {
  if (std::system("command -v sha256sum >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "sha256sum is not installed";
  }
  Start({"--pictures", "3", "--picture-size", "3000"});
  ASSERT_EQ(Copy({"--format", "both", "--manifest", "--filename", "%Y/%m%d-%H%M%S"}).exitStatus, 0);
  EXPECT_TRUE(Sha256sumPasses());
  const std::string list = ReadText(out / "SHA256SUMS");
  // One line for each of 3 pictures in 2 formats.
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 6);
  const CliResult clean = Run({"verify"});
  EXPECT_EQ(clean.exitStatus, 0) << clean.out << clean.err;
  EXPECT_EQ(clean.out, "as listed 6, changed 0, missing 0, not listed 0\n");

  {
    // Opening for reading as well as writing keeps the existing contents; writing alone would
    // empty the file. The block closes the stream, so the byte is on disk before verify runs.
    std::fstream f(out / "1997/0525-183355.jpg", std::ios::in | std::ios::out | std::ios::binary);
    // Offset 2000 lies inside the 3000-byte file, so its length stays the same and only the
    // contents can give the change away.
    f.seekp(2000);
    f.put('\x55');
  }
  fs::remove(out / "1997/0526-204702.pmp");
  fs::copy_file(out / "1997/0524-162048.pmp", out / "spare.pmp");
  const CliResult r = Run({"verify"});
  EXPECT_EQ(r.exitStatus, 65);
  // Of the six listed files one is changed and one is gone, which leaves 4 as listed. The extra
  // copy is counted apart, although its contents equal those of a listed file.
  EXPECT_EQ(r.out,
            "changed: 1997/0525-183355.jpg\n"
            "missing: 1997/0526-204702.pmp\n"
            "not in SHA256SUMS: spare.pmp\n"
            "as listed 4, changed 1, missing 1, not listed 1\n");
  // In Japanese.
  const CliResult ja = Run({"verify", "--lang", "ja"});
  EXPECT_EQ(ja.exitStatus, 65);
  EXPECT_NE(ja.out.find("変わっている: 1997/0525-183355.jpg\n"), std::string::npos) << ja.out;
}

TEST_F(ArchiveCopy, VerifyWithoutAListSaysSoWithItsOwnStatus) {
  // No copy has run, so the folder must be made here. An existing folder without a list gives 66,
  // a folder that does not exist gives 74.
  fs::create_directories(out);
  const CliResult r = Run({"verify"});
  EXPECT_EQ(r.exitStatus, 66);
  EXPECT_EQ(r.err,
            "No SHA256SUMS in the folder (copy --manifest keeps it): " + out.string() + "\n");
  EXPECT_TRUE(r.out.empty());
  // A folder that is not there is named as such.
  const CliResult gone = RunCli({"verify", "--out", (folder / "gone").string()});
  EXPECT_EQ(gone.exitStatus, 74);
  EXPECT_NE(gone.err.find("(there is no such folder)"), std::string::npos) << gone.err;
}

TEST_F(ArchiveCopy, VerifyAgainstTheCameraTellsSameAndDiffers) {
  Start({"--pictures", "3", "--picture-size", "3000"});
  ASSERT_EQ(Copy({"--format", "both", "--filename", "%n"}).exitStatus, 0);
  std::size_t before = emulator->HostFrames().size();
  const CliResult same = Run({"verify", "--device", emulator->Device()});
  EXPECT_EQ(same.exitStatus, 0) << same.err;
  EXPECT_EQ(same.out,
            "Cell 1 (Pic 1): same  001.jpg, 001.pmp\n"
            "Cell 2 (Pic 2): same  002.jpg, 002.pmp\n"
            "Cell 3 (Pic 3): same  003.jpg, 003.pmp\n"
            "same 3, differ 0, not in the folder 0, only in the folder 0\n");
  // One open for the listing and one for the read: both files of a picture are checked against the
  // same read.
  for (int number = 1; number <= 3; ++number) EXPECT_EQ(Opens(number, before), 2);

  // A changed byte in the camera file, a picture gone, a file of no picture.
  {
    std::fstream f(out / "002.pmp", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(2500);
    f.put('\x00');
  }
  fs::remove(out / "003.jpg");
  fs::remove(out / "003.pmp");
  std::ofstream(out / "holiday.jpg", std::ios::binary) << "from another camera";
  // Moves the mark past the first verify, so that Opens(3, before) sees only the second one.
  before = emulator->HostFrames().size();
  const CliResult r = Run({"verify", "--device", emulator->Device(), "--quiet"});
  EXPECT_EQ(r.exitStatus, 65) << r.err;
  // Only the camera file of picture 2 was altered, so its JPEG is still the same, yet the picture
  // counts as differing. One file that differs is enough.
  EXPECT_EQ(r.out,
            "Cell 1 (Pic 1): same  001.jpg, 001.pmp\n"
            "Cell 2 (Pic 2): differs  002.jpg (same), 002.pmp (differs)\n"
            "Cell 3 (Pic 3): not in the folder\n"
            "only in the folder: holiday.jpg\n"
            "same 1, differ 1, not in the folder 1, only in the folder 1\n");
  EXPECT_EQ(Opens(3, before), 1) << "a picture without files is not read";
  // Nothing in the folder was written.
  EXPECT_EQ(Files(),
            (std::vector<std::string>{"001.jpg", "001.pmp", "002.jpg", "002.pmp", "holiday.jpg"}));
}

// Ctrl-C stops the reading at its next command; the session ends with
// CloseFile and Disconnect, and nothing of the folder is touched.
TEST_F(ArchiveCopy, CtrlCStopsVerifyAtTheNextCommand) {
  Start({"--pictures", "2", "--picture-size", "8000", "--speed", "38400"});
  ASSERT_EQ(Copy({"--filename", "%n"}).exitStatus, 0);
  bool sent = false;
  testing::CliRunOptions options;
  options.whileRunning = [&](pid_t pid, const std::string& written) {
    // The text stays in the output once written, so without the flag later calls would send the
    // signal again.
    if (!sent && written.find("Reading Cell 1") != std::string::npos) {
      sent = true;
      ::kill(pid, SIGINT);
    }
  };
  const CliResult r = testing::RunCliWith(
      {"verify", "--out", out.string(), "--device", emulator->Device()}, options);
  // If the signal was never sent, the run simply finished and the checks below would say nothing
  // about a cancel.
  ASSERT_TRUE(sent);
  EXPECT_EQ(r.exitStatus, 9) << r.out << r.err;
  EXPECT_NE(r.err.find("**E20**\nTerminated."), std::string::npos) << r.err;
  const auto frames = emulator->HostFrames();
  // Needed before the second-to-last frame is indexed.
  ASSERT_GE(frames.size(), 2u);
  EXPECT_NE(frames[frames.size() - 2].find(" 02 0B 00 00 "), std::string::npos);
  EXPECT_NE(frames.back().find(" 01 02 "), std::string::npos);
  EXPECT_EQ(Files(), (std::vector<std::string>{"001.jpg", "002.jpg"}));
}

// A run that saves nothing leaves the folder as it was: no separator in the
// index, no file touched (the lock file comes and goes).
TEST_F(ArchiveCopy, ARunThatCopiesNothingWritesNothing) {
  Start({"--pictures", "2", "--picture-size", "3000"});
  const std::vector<std::string> copy = {"--html", "--manifest", "--format", "both"};
  ASSERT_EQ(Copy(copy).exitStatus, 0);
  std::map<std::string, std::pair<std::string, fs::file_time_type>> before;
  for (const std::string& file : Files()) {
    // The time is kept beside the contents because a file rewritten with identical bytes would
    // otherwise go unnoticed. Comparing the whole maps also catches files that were added or
    // removed.
    before[file] = {ReadText(out / file), fs::last_write_time(out / file)};
  }
  const CliResult r = Copy(copy);
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_NE(r.out.find("Every picture is already in the folder"), std::string::npos);
  std::map<std::string, std::pair<std::string, fs::file_time_type>> after;
  for (const std::string& file : Files()) {
    after[file] = {ReadText(out / file), fs::last_write_time(out / file)};
  }
  EXPECT_EQ(after, before);
  const std::string index = ReadText(out / "DSCINDEX.htm");
  // The inner search finds the first separator and the outer one continues just behind it, so npos
  // means there is no second.
  EXPECT_EQ(index.find("<HR>", index.find("<HR>") + 1), std::string::npos)
      << "one separator, the first run's";
}

struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* says;
};

void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

class ArchiveCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// No emulator is started and no device is named: the refusal has to come from the arguments alone,
// with status 64.
TEST_P(ArchiveCommandLine, RefusesWhatCannotBeDoneBeforeAnyCamera) {
  const CliResult r = RunCli(GetParam().arguments);
  EXPECT_EQ(r.exitStatus, 64);
  EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveCommandLine,
    ::testing::Values(CommandLineCase{"UnknownFormat",
                                      {"copy", "--out", "/tmp/x", "--all", "--format", "raw"},
                                      "--format takes jpeg, camera or both"},
                      CommandLineCase{"PatternOutOfTheFolder",
                                      {"copy", "--out", "/tmp/x", "--all", "--filename", "../%t"},
                                      "--filename: a part of the name pattern begins with '.'"},
                      CommandLineCase{"UnknownDirective",
                                      {"copy", "--out", "/tmp/x", "--all", "--filename", "%Y-%q"},
                                      "unknown directive %q"},
                      CommandLineCase{"VerifyWithoutAFolder", {"verify"}, "verify needs --out DIR"},
                      CommandLineCase{
                          "ManifestIsCopys", {"list", "--manifest"}, "--manifest is not an option"},
                      CommandLineCase{"HtmlOfCameraFiles",
                                      {"verify", "--out", "/tmp/x", "--html"},
                                      "--html is not an option of verify"}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace tovrex
