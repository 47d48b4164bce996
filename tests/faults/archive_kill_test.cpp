// The kill test of an archive-grade copy: tovrex-cli copies both formats of
// every picture, with pages and the checksum list, into folders of the shot
// time, and every run is killed at another moment of its work (each change
// it makes in the folder, each read it sends the camera). After every kill,
// "sha256sum -c SHA256SUMS" passes: the list names only files that are
// there, whole. Each next run finishes what the killed one left; at the end
// every picture is there as a pair with its page, its entry and both
// checksum lines, no half of a pair is left, and verify finds the folder as
// listed.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "faults/cli_under_fault.h"
#include "faults/fault_disk.h"
#include "support/cli_process.h"
#include "support/emulator_process.h"

namespace tovrex::faults {
namespace {

namespace fs = std::filesystem;

constexpr int kShards = 3;
constexpr int kPictures = 4;
const std::vector<std::string> kCamera = {"--pictures", std::to_string(kPictures), "--picture-size",
                                          "2500"};
// Every run copies the camera's pictures again, so that each has the same
// moments to be killed at.
const std::vector<std::string> kCopy = {
    "copy",       "--all",      "--html",          "--format",     "both",
    "--manifest", "--filename", "%Y/%m/%d-%H%M%S", "--copy-again", "--quiet"};

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ArchiveKillTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (std::system("command -v sha256sum >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "sha256sum is not installed";
    }
    disk = std::make_unique<FaultDisk>(DiskKind::Plain, 0);
    if (!disk->Ready()) GTEST_SKIP() << disk->Reason();
    folder = disk->Path();
  }

  CliRun Run(const Moment& moment) {
    EmulatorProcess camera(kCamera);
    std::vector<std::string> copy = kCopy;
    copy.insert(copy.end(), {"--device", camera.Device(), "--out", folder});
    return RunCliUnderFault(copy, moment, &camera, folder, [](int pid) {
      ::kill(pid, SIGKILL);
      return true;
    });
  }
  bool ChecksumsPass() const {
    if (!fs::exists(fs::path(folder) / "SHA256SUMS")) return true;
    const std::string check =
        "cd '" + folder + "' && sha256sum --quiet --strict -c SHA256SUMS >/dev/null 2>&1";
    return std::system(check.c_str()) == 0;
  }
  // The picture files below the folder, by their paths there.
  std::vector<std::string> Pictures() const {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      const std::string ext = e.path().extension().string();
      if (e.is_regular_file() && (ext == ".jpg" || ext == ".pmp")) {
        files.push_back(fs::relative(e.path(), folder).string());
      }
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  std::unique_ptr<FaultDisk> disk;
  std::string folder;
};

const std::string kRead = "02 0C 00 00 00 00";

TEST_P(ArchiveKillTest, TheChecksumListHoldsAfterEveryKillAndPairsEndWhole) {
  const CliRun whole = Run({Moment::FolderEvent, "", 1 << 30});
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_TRUE(ChecksumsPass());
  const int events = whole.folderEvents;
  ASSERT_GT(events, 40) << "too few changes in the folder to kill at";
  // The directory's two reads, one for each record, three for each picture.
  const int reads = 2 + kPictures + kPictures * 3;

  std::vector<Moment> moments;
  for (int n = 1; n <= events; ++n) moments.push_back({Moment::FolderEvent, "", n});
  for (int n = 1; n <= reads; ++n) moments.push_back({Moment::HostFrame, kRead, n});
  int kills = 0;
  int halves = 0;
  for (std::size_t i = static_cast<std::size_t>(GetParam()); i < moments.size(); i += kShards) {
    const CliRun killed = Run(moments[i]);
    SCOPED_TRACE("moment " + std::to_string(i) + " of " + std::to_string(events) +
                 " changes\nstandard error:\n" + killed.err);
    if (killed.struck && killed.stoppedAlive) {
      ASSERT_EQ(killed.status, 128 + SIGKILL);
      ++kills;
    } else {
      EXPECT_EQ(killed.status, 0);
    }
    ASSERT_TRUE(ChecksumsPass()) << ReadAll(fs::path(folder) / "SHA256SUMS");
    // A kill between the two names of a pair leaves its first half, which
    // the next run takes back.
    for (const std::string& file : Pictures()) {
      if (file.ends_with(".jpg") &&
          !fs::exists(fs::path(folder) / (file.substr(0, file.size() - 4) + ".pmp"))) {
        ++halves;
      }
    }
  }
  EXPECT_GT(kills, 0);
  RecordProperty("kills", kills);
  RecordProperty("halves", halves);
  std::printf("kills %d, half pairs left by a kill %d\n", kills, halves);

  const CliRun last = Run({});
  ASSERT_EQ(last.status, 0) << last.err;
  EXPECT_TRUE(ChecksumsPass());
  // Every picture file is a half of a whole pair with its page, and listed.
  const std::vector<std::string> pictures = Pictures();
  ASSERT_FALSE(pictures.empty());
  const std::string list = ReadAll(fs::path(folder) / "SHA256SUMS");
  const std::string index = ReadAll(fs::path(folder) / "DSCINDEX.htm");
  for (const std::string& file : pictures) {
    const std::string stem = file.substr(0, file.size() - 4);
    EXPECT_TRUE(fs::exists(fs::path(folder) / (stem + ".jpg"))) << file;
    EXPECT_TRUE(fs::exists(fs::path(folder) / (stem + ".pmp"))) << file << " lost its pair";
    EXPECT_TRUE(fs::exists(fs::path(folder) / (stem + ".htm"))) << file;
    EXPECT_NE(list.find("  " + file + "\n"), std::string::npos) << file << " is not listed";
    if (file.ends_with(".jpg")) {
      EXPECT_NE(index.find("> " + file + "</A></P>"), std::string::npos) << file << " has no entry";
    }
  }
  EXPECT_FALSE(fs::exists(fs::path(folder) / "DSCINDEX.jnl"));
  const testing::CliResult verify = testing::RunCli({"verify", "--out", folder});
  EXPECT_EQ(verify.exitStatus, 0) << verify.out << verify.err;
}

INSTANTIATE_TEST_SUITE_P(Shards, ArchiveKillTest, ::testing::Range(0, kShards));

// Killed at the one moment a pair is half named: the JPEG file has its
// name, the camera file is about to get it (strace kills the program as it
// makes that link). The list still passes; the next run takes the half back
// and writes the pair whole.
TEST(ArchiveKillBetweenTheNames, TheHalfIsTakenBackAndThePairWrittenWhole) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
  if (std::system("command -v sha256sum >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "sha256sum is not installed";
  }
  FaultDisk disk(DiskKind::Plain, 0);
  if (!disk.Ready()) GTEST_SKIP() << disk.Reason();
  const fs::path folder = disk.Path();
  EmulatorProcess camera({"--pictures", "2", "--picture-size", "3000"});
  const std::vector<std::string> copy = {
      "copy", "--device", camera.Device(), "--out",      folder, "--all",  "--format",
      "both", "--html",   "--manifest",    "--filename", "%n",   "--quiet"};
  testing::CliRunOptions options;
  options.environment = TracedEnvironment();
  // The unnamed files get their names by linkat: the JPEG file of the first
  // picture, then its camera file.
  options.wrapper = {"strace", "-f",           "-o", "/dev/null",
                     "-e",     "trace=linkat", "-e", "inject=linkat:signal=SIGKILL:when=2"};
  const testing::CliResult killed = testing::RunCliWith(copy, options);
  ASSERT_TRUE(killed.crashed || killed.exitStatus != 0) << killed.err;
  EXPECT_TRUE(fs::exists(folder / "001.jpg")) << "killed with the pair half named";
  EXPECT_FALSE(fs::exists(folder / "001.pmp"));
  EXPECT_TRUE(fs::exists(folder / "DSCINDEX.jnl"));
  if (fs::exists(folder / "SHA256SUMS")) {
    EXPECT_EQ(std::system(("cd '" + folder.string() +
                           "' && sha256sum --quiet --strict -c SHA256SUMS >/dev/null 2>&1")
                              .c_str()),
              0);
  }

  const testing::CliResult next = testing::RunCli(copy);
  ASSERT_EQ(next.exitStatus, 0) << next.err;
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"001.htm", "001.jpg", "001.pmp", "002.htm", "002.jpg",
                                             "002.pmp", "DSCINDEX.htm", "SHA256SUMS"}));
  const testing::CliResult verify = testing::RunCli({"verify", "--out", folder.string()});
  EXPECT_EQ(verify.exitStatus, 0) << verify.out << verify.err;
  EXPECT_EQ(verify.out, "as listed 4, changed 0, missing 0, not listed 0\n");
}

}  // namespace
}  // namespace tovrex::faults
