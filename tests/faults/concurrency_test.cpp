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
  const std::string dumps = folder + "-camera";
  fs::create_directories(dumps);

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
  const std::string debugA = dumps + "-debug-first";
  const std::string debugB = dumps + "-debug-second";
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
  const struct Cleanup {
    std::string a, b;
    ~Cleanup() {
      fs::remove(a);
      fs::remove(b);
    }
  } cleanup{debugA, debugB};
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
  fs::remove_all(dumps);
}

INSTANTIATE_TEST_SUITE_P(Trials, TwoCopies, ::testing::Range(0, kTrials));

}  // namespace
}  // namespace tovrex::faults
