// The kill test: the real tovrex-cli copies with the HTML index into one
// folder again and again, and every run is killed at another moment of its
// work: right after each change it makes in the folder (each block of a
// picture written, the journal, the page's claim, the picture named, the
// page, each step of each index update, the lock file) and right after each
// read request it sends the camera. Each next run first finishes what the
// killed one left. At the end, after one run that is not killed, every
// picture that was named is whole and has its page and its index entry
// (exactly one), the earlier files of the folder are as they were, and
// nothing else is left.
//
// The moments are spread over shards that run as tests of their own, each
// in a folder of its own, so that the kills run side by side.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "faults/cli_under_fault.h"
#include "faults/earlier_copies.h"
#include "faults/fault_disk.h"
#include "support/emulator_process.h"
#include "support/temp_folder.h"

namespace tovrex::faults {
namespace {

namespace fs = std::filesystem;

constexpr int kShards = 4;
// The kills all shards together must reach.
constexpr int kLeastKills = 200;

// Eight pictures of three blocks each: enough changes in the folder per run
// for the kills, small enough for a quick run.
constexpr int kPictures = 8;
const std::vector<std::string> kCamera = {"--pictures", std::to_string(kPictures), "--picture-size",
                                          "3000"};
// Every run copies the camera's pictures again, so that each one has the
// same moments to be killed at.
const std::vector<std::string> kCopy = {"copy", "--all", "--html", "--copy-again", "--quiet"};

class KillTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    disk = std::make_unique<FaultDisk>(DiskKind::Plain, 0);
    if (!disk->Ready()) GTEST_SKIP() << disk->Reason();
    folder = disk->Path();
    earlier = std::make_unique<EarlierCopies>(folder, 20000);
  }

  // One run, killed at `moment` when it comes (never, for Moment::None).
  CliRun Run(const Moment& moment) {
    std::vector<std::string> arguments = kCamera;
    arguments.insert(arguments.end(), {"--dump", dumps});
    EmulatorProcess camera(arguments);
    std::vector<std::string> copy = kCopy;
    copy.insert(copy.end(), {"--device", camera.Device(), "--out", folder});
    return RunCliUnderFault(copy, moment, &camera, folder, [](int pid) {
      ::kill(pid, SIGKILL);
      return true;
    });
  }

  std::unique_ptr<FaultDisk> disk;
  std::string folder;
  std::unique_ptr<EarlierCopies> earlier;
  testing::TempFolder cameraFiles{"camera"};  // what the camera holds, as files
  std::string dumps = cameraFiles.String();
};

// Reads of the whole run as the emulator logs them.
const std::string kRead = "02 0C 00 00 00 00";

TEST_P(KillTest, EveryNamedPictureEndsWithItsPageAndEntry) {
  const int shard = GetParam();
  // A run without a kill shows how many moments a run has.
  const CliRun whole = Run({Moment::FolderEvent, "", 1 << 30});
  ASSERT_EQ(whole.status, 0) << whole.err;
  const int events = whole.folderEvents;
  // The directory's two reads, one for each record, three for each picture.
  const int reads = 2 + kPictures + kPictures * 3;
  ASSERT_GT(events, 100) << "too few changes in the folder to kill at";

  std::vector<Moment> moments;
  for (int n = 1; n <= events; ++n) moments.push_back({Moment::FolderEvent, "", n});
  for (int n = 1; n <= reads; ++n) moments.push_back({Moment::HostFrame, kRead, n});
  ASSERT_GE(static_cast<int>(moments.size()), kLeastKills);

  int kills = 0;
  for (std::size_t i = static_cast<std::size_t>(shard); i < moments.size(); i += kShards) {
    const CliRun killed = Run(moments[i]);
    SCOPED_TRACE("moment " + std::to_string(i) + " of " + std::to_string(events) +
                 " changes\nstandard error:\n" + killed.err);
    // The count of changes varies from run to run: a run after a kill first
    // finishes the killed one's work, and the system reports changes of one
    // file that follow each other unread as one. A moment near the end may
    // not come, or come when the program has ended already.
    if (!killed.struck || !killed.stoppedAlive) {
      EXPECT_EQ(killed.status, 0) << "changes seen: " << killed.folderEvents;
    } else {
      ASSERT_EQ(killed.status, 128 + SIGKILL);
      ++kills;
    }
    if (HasFatalFailure()) return;
  }
  RecordProperty("kills", kills);
  EXPECT_GE(kills * kShards, kLeastKills) << "too few runs were killed";

  const CliRun last = Run({});
  ASSERT_EQ(last.status, 0) << last.err;
  EXPECT_EQ(last.err, "");
  EXPECT_NE(last.out.find("Finished!\n"), std::string::npos) << last.out;
  const FolderGain gain = earlier->Look({dumps});
  EXPECT_GT(gain.pictures, 0);
  EXPECT_TRUE(gain.incomplete.empty())
      << gain.incomplete.size() << " pictures lack their page or entry, the first "
      << gain.incomplete.front();
  EXPECT_TRUE(gain.undated.empty())
      << gain.undated.size() << " files do not carry their shot time, the first "
      << gain.undated.front();
  EXPECT_EQ(gain.pages, gain.pictures);
  EXPECT_EQ(gain.entries, gain.pictures);
  EXPECT_EQ(gain.index, IndexPlace::Page);
  EXPECT_FALSE(gain.lockLeft);
  EXPECT_FALSE(gain.journalLeft);
}

INSTANTIATE_TEST_SUITE_P(Shards, KillTest, ::testing::Range(0, kShards));

}  // namespace
}  // namespace tovrex::faults
