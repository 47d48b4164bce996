// The fault matrix: every fault the program must survive, run the same way
// through the real tovrex-cli against the camera emulator, with the whole
// outcome of each case written down in one table: how the program ends, the
// exact text it shows, and what the output folder holds afterwards. Before
// each case the folder holds the pictures, pages, index page and settings
// file of earlier runs; none of it may be lost, no partial picture may be
// left, and a normal run afterwards must work and keep everything.
//
// The settings file is written only by the windowed program; its cases call
// the settings layer's WriteSettings on the full or locked folder.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "common/file_errors.h"
#include "common/settings.h"
#include "faults/cli_under_fault.h"
#include "faults/earlier_copies.h"
#include "faults/fault_disk.h"
#include "photoindex/index_lines.h"
#include "settings/settings_file.h"
#include "settings/settings_store.h"
#include "support/emulator_process.h"
#include "support/temp_folder.h"

namespace tovrex::faults {
namespace {

namespace fs = std::filesystem;

// Every camera of the matrix holds three pictures of 5000 bytes: the
// directory file comes in two reads, the listing reads each picture's record
// once, and a download reads a picture in five.
constexpr int kPictures = 3;
constexpr int kPictureSize = 5000;
constexpr int kReadsPerPicture = 5;
// A line that goes away: its own exit status, and the port error with a line
// that says so.
constexpr int kLineLostStatus = 11;
constexpr const char* kLineLostText =
    "**E20**\nPort error.\nThe connection to the camera was lost: check the cable and the "
    "adapter.\n";
constexpr int kDirectoryReads = 2;

const std::vector<std::string> kCamera = {"--pictures", std::to_string(kPictures), "--picture-size",
                                          std::to_string(kPictureSize)};

// The camera paced at the line rate: a request logged by the emulator is
// answered milliseconds later, so the program can be stopped while it waits.
std::vector<std::string> Paced(std::vector<std::string> more = {}) {
  std::vector<std::string> arguments = kCamera;
  arguments.insert(arguments.end(), {"--speed", "38400"});
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

std::vector<std::string> Camera(std::vector<std::string> more) {
  std::vector<std::string> arguments = kCamera;
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// Every read of the run, whatever its length, as the emulator counts them.
const std::string kRead = "02 0C 00 00 00 00";

// The `block`th read of picture `picture`'s first download, counted over the
// whole run.
int ReadOf(int picture, int block) {
  return kDirectoryReads + kPictures + (picture - 1) * kReadsPerPicture + block;
}

Moment AtRead(int picture, int block) { return {Moment::HostFrame, kRead, ReadOf(picture, block)}; }

// The listing queries every picture once; the download's query is the second.
Moment AtQuery(int picture, int occurrence) {
  return {Moment::HostFrame, "02 0F " + PicturePathHex(picture), occurrence};
}

Moment AtIndexUpdate(int occurrence) { return {Moment::IndexUpdate, "", occurrence}; }

enum class Strike { None, FillDisk, LockFolder, KillProgram, KillCamera };
enum class Runner { Cli, SettingsWrite };

struct FaultCase {
  const char* name;
  // The world of the case.
  Runner runner = Runner::Cli;
  DiskKind disk = DiskKind::Plain;
  std::size_t diskBytes = 0;
  std::size_t ownText = 2000;  // hand-written bytes on the earlier index page
  std::vector<std::string> camera = kCamera;
  std::vector<std::string> copy = {"--all", "--html"};
  Moment moment;
  Strike strike = Strike::None;
  // The outcome.
  int status = 0;          // exit status, 128 + 9 when killed; WriteSettings' failure number
  std::string err;         // all of standard error (--quiet: problems only); "{out}" the folder
  bool finished = false;   // "Finished!" stands above the summary
  std::string summary;     // how the summary line on standard output begins; "" none
  bool disconnect = true;  // the camera's log ends with Disconnect
  FolderGain gain;         // what the folder holds afterwards, besides its earlier files

  friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }
};

std::string Times(int n, const std::string& text) {
  std::string all;
  for (int i = 0; i < n; ++i) all += text;
  return all;
}

// A summary line begins so; the seconds it ends with vary.
// A picture that fails ends the run: the pictures after it are not tried.
std::string Summary(int copied, int failed, bool inARun = true) {
  const int notTried = failed > 0 && inARun ? kPictures - copied - failed : 0;
  return "Summary: copied " + std::to_string(copied) + ", skipped 0, failed " +
         std::to_string(failed) + (notTried > 0 ? ", not tried " + std::to_string(notTried) : "") +
         ", " + std::to_string(copied * kPictureSize) + " bytes, ";
}

// Each case names only what differs from a plain run with no fault. A gain
// reads {new pictures, their pages, new index entries, new run separators}
// and, after an interrupted update, where the index page is.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const FaultCase kCases[] = {
    // The run every other case is measured against.
    {.name = "no_fault", .finished = true, .summary = Summary(3, 0), .gain = {3, 3, 3, 1}},

    // The camera's line.
    {.name = "no_answer",
     .camera = Camera({"--no-answer"}),
     .status = 1,
     .err = "**E20**\nTime out.\nDevice: {device}\n"
            "No answer at 38400 bit/s: is the camera set to 19200 or 9600 bit/s?\n",
     .summary = Summary(0, 1, false),
     .gain = {}},
    {.name = "no_answer_in_a_download",
     .camera = Camera({"--no-answer=read@" + std::to_string(ReadOf(2, 1))}),
     .status = 1,
     .err = "**E20**\nTime out.\n",
     .summary = Summary(1, 1),
     .gain = {1, 1, 1, 1}},
    {.name = "bad_checksum_in_a_download",
     .camera = Camera({"--bad-checksum=read@" + std::to_string(ReadOf(2, 3))}),
     .status = 2,
     .err = "**E20**\nCheck-sum error.\n",
     .summary = Summary(1, 1),
     .gain = {1, 1, 1, 1}},
    {.name = "bad_checksum_in_the_listing",
     .camera = Camera({"--bad-checksum=open@3"}),
     .status = 2,
     .err = "**E20**\nCheck-sum error.\n",
     .summary = Summary(0, 1, false),
     .gain = {}},
    {.name = "echo_in_a_download",
     .camera = Camera({"--echo=read@" + std::to_string(ReadOf(2, 5))}),
     .status = 3,
     .err = "**E20**\nPort error.\n",
     .summary = Summary(1, 1),
     .gain = {1, 1, 1, 1}},
    {.name = "noise_after_the_end_byte_in_a_download",
     .camera = Camera({"--noise-after-end=read@" + std::to_string(ReadOf(3, 2))}),
     .status = 1,
     .err = "**E20**\nTime out.\n",
     .summary = Summary(2, 1),
     .gain = {2, 2, 2, 1}},
    {.name = "noise_after_the_end_byte_at_session_start",
     .camera = Camera({"--noise-after-end=identify"}),
     .status = 1,
     .err = "**E20**\nTime out.\nDevice: {device}\n"
            "No answer at 38400 bit/s: is the camera set to 19200 or 9600 bit/s?\n",
     .summary = Summary(0, 1, false),
     .gain = {}},
    // Three short replies pass in the listing; the downloads' queries are whole.
    {.name = "short_query_replies_passed_over",
     .camera = Camera({"--short-query=3"}),
     .finished = true,
     .summary = Summary(3, 0),
     .gain = {3, 3, 3, 1}},
    {.name = "short_query_reply_in_a_download",
     .camera = Camera({"--short-query=4"}),
     .status = 4,
     .err = "**E20**\nUnknown error.code=4\n",
     .summary = Summary(0, 1),
     // Nothing was saved: the index stays as it was, without a separator.
     .gain = {0, 0, 0, 0}},
    {.name = "too_many_short_query_replies",
     .camera = {"--pictures", "8", "--picture-size", "5000", "--short-query=6"},
     .status = 10,
     .err = "**E20**\nUnknown error.code=10\n",
     .summary = Summary(0, 1, false),
     .gain = {}},
    // The listing passes over the missing file; every other picture is copied.
    {.name = "missing_file",
     .camera = Camera({"--missing=2"}),
     .err = "picture 2: the camera has no file for it\n",
     .finished = true,
     .summary = Summary(2, 0),
     .gain = {2, 2, 2, 1}},
    {.name = "wrong_length",
     .camera = Camera({"--wrong-length=2"}),
     .status = 5,
     .err = "**E20**\nInvalid data length.\n",
     .summary = Summary(1, 1),
     .gain = {1, 1, 1, 1}},
    {.name = "wrong_length_twice_then_right",
     .camera = Camera({"--wrong-length=2@2"}),
     .finished = true,
     .summary = Summary(3, 0),
     .gain = {3, 3, 3, 1}},
    // About 1200 bytes bring the directory, each record read about 175.
    {.name = "line_drops_in_the_listing",
     .camera = Camera({"--drop-after=1500"}),
     .status = kLineLostStatus,
     .err = kLineLostText,
     .summary = Summary(0, 1, false),
     .disconnect = false,
     .gain = {}},
    // The listing and the first picture take about 6900 bytes.
    {.name = "line_drops_in_a_download",
     .camera = Camera({"--drop-after=8000"}),
     .status = kLineLostStatus,
     .err = kLineLostText,
     .summary = Summary(1, 1),
     .disconnect = false,
     .gain = {1, 1, 1, 1}},

    // The device vanishes: the emulator is killed and its pseudo-terminal closes.
    {.name = "device_vanishes_in_the_listing",
     .camera = Paced(),
     .moment = AtQuery(2, 1),
     .strike = Strike::KillCamera,
     .status = kLineLostStatus,
     .err = kLineLostText,
     .summary = Summary(0, 1, false),
     .disconnect = false,
     .gain = {}},
    {.name = "device_vanishes_in_a_download",
     .camera = Paced(),
     .moment = AtRead(2, 2),
     .strike = Strike::KillCamera,
     .status = kLineLostStatus,
     .err = kLineLostText,
     .summary = Summary(1, 1),
     .disconnect = false,
     .gain = {1, 1, 1, 1}},

    // The disk and the folder during a download. The room the partial
    // picture took is given back, and the run's separator fits into it.
    {.name = "disk_fills_in_a_download",
     .disk = DiskKind::SmallTmpfs,
     .diskBytes = 256 << 10,
     .camera = Paced(),
     .moment = AtRead(2, 2),
     .strike = Strike::FillDisk,
     .status = 74,
     .err = "Disk Full\n{out}/{stem}.jpg: No space left on device\n",
     .summary = Summary(1, 1),
     .gain = {1, 1, 1, 1}},
    {.name = "folder_locked_before_a_picture",
     .disk = DiskKind::Lockable,
     .camera = Paced(),
     .moment = AtQuery(2, 2),
     .strike = Strike::LockFolder,
     .status = 74,
     .err = "File Error [70]\n{out}: Read-only file system\nSeparate ERR (70)\n",
     .summary = Summary(1, 1),
     .gain = {1, 1, 1, 0, IndexPlace::Page, true}},
    // The picture being written cannot be put in the folder any more; its
    // page's name is the first it would claim.
    {.name = "folder_locked_while_a_picture_is_written",
     .disk = DiskKind::Lockable,
     .camera = Paced(),
     .moment = AtRead(2, 2),
     .strike = Strike::LockFolder,
     .status = 74,
     .err = "File Error [70]\n{out}/{stem}.htm: Read-only file system\nSeparate ERR (70)\n",
     .summary = Summary(1, 1),
     .gain = {1, 1, 1, 0, IndexPlace::Page, true}},
    {.name = "folder_locked_from_the_start",
     .disk = DiskKind::Lockable,
     .moment = {Moment::Start},
     .strike = Strike::LockFolder,
     .status = 74,
     .err = "The output folder cannot be used: {out} (new files cannot be made in it: Read-only "
            "file system)\n",
     .disconnect = false,
     .gain = {}},

    // The disk and the folder during an index update. The page of 70 KB
    // does not fit beside itself: the free-space test counts its new copy,
    // so no picture is copied that could not get its entry; a run that
    // saved nothing adds no separator, the page staying as it was.
    {.name = "disk_full_in_an_index_update",
     .disk = DiskKind::SmallTmpfs,
     .diskBytes = 160 << 10,
     .ownText = 70 << 10,
     .status = 74,
     .err = "Cell 1 (Pic 1, 5000 bytes): skipped: not enough free space\n"
            "Cell 2 (Pic 2, 5000 bytes): skipped: not enough free space\n"
            "Cell 3 (Pic 3, 5000 bytes): skipped: not enough free space\n",
     .summary = "Summary: copied 0, skipped 3, failed 0, 0 bytes, ",
     .gain = {0, 0, 0, 0}},
    // The page is big, so that the update is still copying when it is stopped.
    {.name = "folder_locked_in_an_index_update",
     .disk = DiskKind::Lockable,
     .ownText = 8 << 20,
     .moment = AtIndexUpdate(1),
     .strike = Strike::LockFolder,
     .status = 74,
     .err = Times(6, "S-HTML ERR (70)\n") +
            "File Error [70]\n{out}: Read-only file system\nSeparate ERR (70)\n"
            "Pictures whose index entry or page could not be written: 1\n"
            "  {stem}.jpg: its index entry could not be written\n",
     .summary = Summary(1, 1),
     // The journal of the picture whose entry failed cannot be removed from
     // the locked folder: the next run adds the entry.
     .gain = {1, 1, 0, 0, IndexPlace::Aside, true, true}},

    // The program killed.
    {.name = "killed_in_a_download",
     .camera = Paced(),
     .moment = AtRead(2, 3),
     .strike = Strike::KillProgram,
     .status = 128 + SIGKILL,
     .err = "",
     .disconnect = false,
     .gain = {1, 1, 1, 0, IndexPlace::Page, true}},
    {.name = "killed_in_an_index_update",
     .ownText = 8 << 20,
     .moment = AtIndexUpdate(2),
     .strike = Strike::KillProgram,
     .status = 128 + SIGKILL,
     .err = "",
     .disconnect = false,
     .gain = {2, 2, 1, 0, IndexPlace::Aside, true, true}},
    {.name = "killed_in_the_run_separator",
     .ownText = 8 << 20,
     .moment = AtIndexUpdate(4),
     .strike = Strike::KillProgram,
     .status = 128 + SIGKILL,
     .err = "",
     .disconnect = false,
     .gain = {3, 3, 3, 0, IndexPlace::Aside, true}},

    // The settings file.
    {.name = "settings_write_on_a_full_disk",
     .runner = Runner::SettingsWrite,
     .disk = DiskKind::SmallTmpfs,
     .diskBytes = 64 << 10,
     .moment = {Moment::Start},
     .strike = Strike::FillDisk,
     .status = FailDiskFull,
     .gain = {}},
    {.name = "settings_write_in_a_read_only_folder",
     .runner = Runner::SettingsWrite,
     .disk = DiskKind::Lockable,
     .moment = {Moment::Start},
     .strike = Strike::LockFolder,
     .status = FailPermissionDenied,
     .gain = {}},
};
#pragma GCC diagnostic pop

// Whether `text` is `expected` with "{out}" standing for the output folder,
// "{stem}" for the stem of a picture's name (the time of the run) and
// "{device}" for the camera's device.
bool MatchesText(const std::string& text, const std::string& expected, const std::string& out) {
  static const std::string kSpecial = "\\^$.|?*+()[]{}";
  const auto literal = [](const std::string& piece) {
    std::string escaped;
    for (const char c : piece) {
      if (kSpecial.find(c) != std::string::npos) escaped += '\\';
      escaped += c;
    }
    return escaped;
  };
  std::string pattern;
  for (std::size_t at = 0; at < expected.size();) {
    if (expected.compare(at, 5, "{out}") == 0) {
      pattern += literal(out);
      at += 5;
    } else if (expected.compare(at, 6, "{stem}") == 0) {
      pattern += "[0-9A-Z_]{7}(-[0-9]+)?";
      at += 6;
    } else if (expected.compare(at, 8, "{device}") == 0) {
      pattern += "/dev/[^\n]+";
      at += 8;
    } else {
      pattern += literal(std::string(1, expected[at++]));
    }
  }
  return std::regex_match(text, std::regex(pattern));
}

// The summary line of a run's standard output, or "".
std::string SummaryLine(const std::string& out) {
  const std::size_t at = out.rfind("Summary: ");
  if (at == std::string::npos) return "";
  return out.substr(at, out.find('\n', at) - at);
}

void ExpectGain(const FolderGain& got, const FolderGain& expected) {
  EXPECT_EQ(got.pictures, expected.pictures) << "new pictures";
  EXPECT_EQ(got.pages, expected.pages) << "new picture pages";
  EXPECT_EQ(got.entries, expected.entries) << "new index entries";
  EXPECT_EQ(got.separators, expected.separators) << "new run separators";
  EXPECT_EQ(got.index == IndexPlace::Page, expected.index == IndexPlace::Page)
      << "where the index page is";
  EXPECT_EQ(got.lockLeft, expected.lockLeft) << "the folder's lock file";
  EXPECT_EQ(got.journalLeft, expected.journalLeft) << "the journal";
}

class FaultMatrix : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    const FaultCase& c = GetParam();
    disk = std::make_unique<FaultDisk>(c.disk, c.diskBytes);
    if (!disk->Ready()) GTEST_SKIP() << disk->Reason();
    folder = disk->Path();
    earlier = std::make_unique<EarlierCopies>(folder, c.ownText);
  }
  void TearDown() override { camera.reset(); }

  std::unique_ptr<EmulatorProcess> StartCamera(std::vector<std::string> arguments,
                                               const std::string& dumpFolder) {
    fs::create_directories(dumpFolder);
    arguments.insert(arguments.end(), {"--dump", dumpFolder});
    return std::make_unique<EmulatorProcess>(arguments);
  }

  bool DoStrike(Strike strike, int pid) {
    if (GetParam().moment.kind == Moment::IndexUpdate) {
      // Stopped in the middle of the update: the page is aside, its copy growing.
      EXPECT_FALSE(fs::exists(folder + "/" + kIndexPageName)) << "the update had ended already";
      EXPECT_TRUE(fs::exists(folder + "/" + kIndexOldName));
    }
    switch (strike) {
      case Strike::None:
        return false;
      case Strike::FillDisk:
        disk->Fill();
        return false;
      case Strike::LockFolder:
        EXPECT_TRUE(disk->Lock()) << disk->Reason();
        return false;
      case Strike::KillProgram:
        ::kill(pid, SIGKILL);
        return true;
      case Strike::KillCamera:
        ::kill(camera->Pid(), SIGKILL);
        camera->WaitForExit();
        return false;
    }
    return false;
  }

  std::unique_ptr<FaultDisk> disk;
  std::string folder;
  std::unique_ptr<EarlierCopies> earlier;
  testing::TempFolder cameraFiles{"camera"};  // what the camera holds, as files
  testing::TempFolder nextCameraFiles{"next-camera"};
  std::string dumps = cameraFiles.String();
  std::string nextDumps = nextCameraFiles.String();
  std::unique_ptr<EmulatorProcess> camera;
};

TEST_P(FaultMatrix, EndsAsWrittenDownAndLosesNothing) {
  const FaultCase& c = GetParam();
  if (c.runner == Runner::SettingsWrite) {
    const std::string path = folder + "/" + EarlierCopies::SettingsName();
    Settings changed;
    changed.OutputFolder = "/somewhere/else";
    DoStrike(c.strike, -1);
    const FileResult written = WriteSettings(path, changed);
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(written.failureNumber, c.status) << written.detail;
    ExpectGain(earlier->Look({dumps}), c.gain);
    // With the fault lifted the settings are written again.
    disk->Lift();
    EXPECT_TRUE(WriteSettings(path, changed).ok);
    EXPECT_EQ(ReadWholeFile(path), FormatSettingsFile(changed));
    return;
  }

  camera = StartCamera(c.camera, dumps);
  std::vector<std::string> arguments = {"copy",  "--device", camera->Device(),
                                        "--out", folder,     "--quiet"};
  arguments.insert(arguments.end(), c.copy.begin(), c.copy.end());
  const CliRun run = RunCliUnderFault(arguments, c.moment, camera.get(), folder,
                                      [&](int pid) { return DoStrike(c.strike, pid); });
  SCOPED_TRACE("standard output:\n" + run.out + "standard error:\n" + run.err);
  if (c.moment.kind != Moment::None) {
    ASSERT_TRUE(run.struck) << "the moment of the fault never came";
    if (c.moment.kind != Moment::Start) {
      ASSERT_TRUE(run.stoppedAlive) << "the program had ended before the moment";
    }
  }
  EXPECT_EQ(run.status, c.status);
  EXPECT_TRUE(MatchesText(run.err, c.err, folder)) << "standard error: " << run.err;
  EXPECT_EQ(run.out.find("Finished!\n") != std::string::npos, c.finished);
  if (c.summary.empty()) {
    EXPECT_EQ(SummaryLine(run.out), "");
  } else {
    EXPECT_EQ(SummaryLine(run.out).substr(0, c.summary.size()), c.summary);
  }
  if (camera->Running()) {
    const auto frames = camera->HostFrames();
    const bool disconnected = !frames.empty() && frames.back().find(" 01 02 ") != std::string::npos;
    EXPECT_EQ(disconnected, c.disconnect) << "how the camera session ended";
  } else {
    EXPECT_FALSE(c.disconnect) << "the camera is gone";
  }
  const FolderGain gain = earlier->Look({dumps});
  ExpectGain(gain, c.gain);
  if (HasFailure()) return;

  // With the fault lifted the next run copies again (the camera's pictures
  // may be in the folder already) and keeps everything.
  disk->Lift();
  camera = StartCamera(kCamera, nextDumps);
  const CliRun next = RunCliUnderFault({"copy", "--device", camera->Device(), "--out", folder,
                                        "--select", "1", "--html", "--quiet", "--copy-again"},
                                       {}, nullptr, folder, nullptr);
  SCOPED_TRACE("the next run's standard output:\n" + next.out + "standard error:\n" + next.err);
  EXPECT_EQ(next.status, 0);
  EXPECT_EQ(next.err, "");
  EXPECT_NE(next.out.find("Finished!\n"), std::string::npos);
  FolderGain after = gain;
  ++after.pictures;
  ++after.pages;
  ++after.entries;
  ++after.separators;
  after.index = IndexPlace::Page;
  after.lockLeft = false;
  after.journalLeft = false;
  // The next run first finishes the picture the killed one left unfinished.
  if (gain.journalLeft) ++after.entries;
  const FolderGain finally = earlier->Look({dumps, nextDumps});
  ExpectGain(finally, after);
  if (c.strike == Strike::KillProgram) {
    EXPECT_TRUE(finally.incomplete.empty())
        << "a picture lacks its page or entry: " << finally.incomplete.front();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FaultMatrix, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrex::faults
