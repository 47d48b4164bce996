// Two copies into one folder at once: two real tovrex-cli copy --html runs,
// each with a camera of its own, started together into a folder that holds
// the pictures, pages and index entries of earlier runs. The first to take
// the folder copies; the other waits for a few seconds, then refuses with
// its message and exit status 75. No index entry is ever lost, and the
// folder holds exactly what the one run added.
//
// The cameras are paced at 9600 bit/s, so that a copy lasts longer than the
// wait. Each trial is a test of its own, so that trials run side by side.
// Each copy writes its diagnostic lines (every frame, every wait that ended
// an exchange) into a file of its own; a trial that fails shows them with
// both emulators' frame logs.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "faults/earlier_copies.h"
#include "faults/fault_disk.h"
#include "support/cli_process.h"
#include "support/emulator_process.h"
#include "support/temp_folder.h"

namespace tovrex::faults {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTrials = 8;
constexpr int kPictures = 2;
constexpr int kFolderInUseStatus = 75;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TwoCopies : public ::testing::TestWithParam<int> {};

TEST_P(TwoCopies, OneCopiesTheOtherRefusesAndNoEntryIsLost) {
  FaultDisk disk(DiskKind::Plain, 0);
  if (!disk.Ready()) GTEST_SKIP() << disk.Reason();
  const std::string folder = disk.Path();
  EarlierCopies earlier(folder, 4000);
  const testing::TempFolder cameraFiles("camera");  // what the cameras hold, as files
  const std::string dumps = cameraFiles.String();

  const std::vector<std::string> camera = {"--pictures",     std::to_string(kPictures),
                                           "--picture-size", "2000",
                                           "--speed",        "9600",
                                           "--dump",         dumps};
  EmulatorProcess first(camera);
  EmulatorProcess second(camera);
  const auto copy = [&](const EmulatorProcess& c) {
    return std::vector<std::string>{"copy", "--device", c.Device(), "--out",
                                    folder, "--all",    "--html",   "--quiet"};
  };
  const testing::TempFolder debug("debug");
  const std::string debugA = debug / "first";
  const std::string debugB = debug / "second";
  const auto started = Clock::now();
  testing::CliProcess a(copy(first), std::map<std::string, std::string>{{"TOVREX_DEBUG", debugA}});
  testing::CliProcess b(copy(second), std::map<std::string, std::string>{{"TOVREX_DEBUG", debugB}});
  const testing::CliResult ra = a.Wait(120000);
  const auto aEnded = Clock::now();
  const testing::CliResult rb = b.Wait(120000);
  const auto bEnded = Clock::now();
  // What each copy did, shown when the trial fails.
  const auto trace = [&] {
    return "first: " + std::to_string(ra.exitStatus) + "\n" + ra.out + ra.err +
           "\ndebug output of the first:\n" + ReadText(debugA) + "\nframes of its camera:\n" +
           first.LogText() + "\nsecond: " + std::to_string(rb.exitStatus) + "\n" + rb.out + rb.err +
           "\ndebug output of the second:\n" + ReadText(debugB) + "\nframes of its camera:\n" +
           second.LogText();
  };
  ASSERT_TRUE(ra.finished && rb.finished) << trace();

  const bool firstCopied = ra.exitStatus == 0;
  const testing::CliResult& copied = firstCopied ? ra : rb;
  const testing::CliResult& refused = firstCopied ? rb : ra;
  EXPECT_EQ(copied.exitStatus, 0);
  EXPECT_EQ(copied.err, "");
  EXPECT_EQ(copied.out.rfind("Finished!\nSummary: copied " + std::to_string(kPictures) + ",", 0),
            0u);
  EXPECT_EQ(refused.exitStatus, kFolderInUseStatus);
  EXPECT_EQ(refused.err,
            "The output folder is in use by another copy. Try again when that copy has "
            "finished: " +
                folder + "\n");
  EXPECT_EQ(refused.out.rfind("Summary: copied 0,", 0), 0u);
  // It waited for the other before it gave up.
  EXPECT_GE((firstCopied ? bEnded : aEnded) - started, std::chrono::milliseconds(2900));

  const FolderGain gain = earlier.Look({dumps});
  EXPECT_EQ(gain.pictures, kPictures);
  EXPECT_EQ(gain.pages, kPictures);
  EXPECT_EQ(gain.entries, kPictures);
  EXPECT_EQ(gain.separators, 1);
  EXPECT_EQ(gain.index, IndexPlace::Page);
  EXPECT_FALSE(gain.lockLeft);
  EXPECT_TRUE(gain.incomplete.empty());
  if (HasFailure()) ADD_FAILURE() << trace();
}

INSTANTIATE_TEST_SUITE_P(Trials, TwoCopies, ::testing::Range(0, kTrials));

}  // namespace
}  // namespace tovrex::faults

namespace tovrex::faults {
namespace {

// Copies at once from cameras that hold the same pictures, into one folder,
// each fast enough to end within the others' wait: each waiting copy gets
// the folder after the one before it and finds its pictures there. Every
// picture is in the folder once, with one page and one entry, whatever the
// order the copies took the folder in.
struct SameCameras {
  int copies;
  friend void PrintTo(const SameCameras& c, std::ostream* out) { *out << c.copies << " copies"; }
};

class CopiesOfSameCameras : public ::testing::TestWithParam<SameCameras> {};

TEST_P(CopiesOfSameCameras, WriteEveryPictureOnce) {
  FaultDisk disk(DiskKind::Plain, 0);
  if (!disk.Ready()) GTEST_SKIP() << disk.Reason();
  const std::string folder = disk.Path();
  EarlierCopies earlier(folder, 4000);
  const testing::TempFolder cameraFiles("camera");  // what the cameras hold, as files
  const std::string dumps = cameraFiles.String();

  constexpr int kSame = 3;
  std::vector<std::unique_ptr<EmulatorProcess>> cameras;
  std::vector<std::unique_ptr<testing::CliProcess>> copies;
  for (int i = 0; i < GetParam().copies; ++i) {
    std::vector<std::string> camera = {"--pictures", std::to_string(kSame), "--picture-size",
                                       "3000"};
    if (i == 0) camera.insert(camera.end(), {"--dump", dumps});
    cameras.push_back(std::make_unique<EmulatorProcess>(camera));
  }
  for (const auto& camera : cameras) {
    copies.push_back(std::make_unique<testing::CliProcess>(std::vector<std::string>{
        "copy", "--device", camera->Device(), "--out", folder, "--all", "--html", "--quiet"}));
  }
  int copied = 0;
  for (const auto& copy : copies) {
    const testing::CliResult r = copy->Wait(120000);
    ASSERT_TRUE(r.finished);
    SCOPED_TRACE("status " + std::to_string(r.exitStatus) + "\n" + r.out + r.err);
    // A copy that waited longer than the wait gives up without writing.
    EXPECT_TRUE(r.exitStatus == 0 || r.exitStatus == kFolderInUseStatus);
    if (r.exitStatus == 0 &&
        r.out.find("Summary: copied " + std::to_string(kSame) + ",") != std::string::npos) {
      ++copied;
    }
  }
  EXPECT_EQ(copied, 1) << "copies that copied every picture";
  const FolderGain gain = earlier.Look({dumps});
  EXPECT_EQ(gain.pictures, kSame);
  EXPECT_EQ(gain.pages, kSame);
  EXPECT_EQ(gain.entries, kSame);
  EXPECT_TRUE(gain.incomplete.empty());
  EXPECT_FALSE(gain.lockLeft);
}

INSTANTIATE_TEST_SUITE_P(Copies, CopiesOfSameCameras,
                         ::testing::Values(SameCameras{2}, SameCameras{4}),
                         [](const auto& info) { return std::to_string(info.param.copies); });

}  // namespace
}  // namespace tovrex::faults
