// The shot time that cannot be given: every time change of the real
// tovrex-cli fails (strace injects the failure into utimensat, the call that
// sets a file's times). The pictures, their pages and entries are saved all
// the same, the run ends with success, and the warning names every file that
// kept the time of the copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "faults/cli_under_fault.h"
#include "faults/earlier_copies.h"
#include "faults/fault_disk.h"
#include "support/cli_process.h"
#include "support/emulator_process.h"
#include "support/temp_folder.h"

namespace tovrex::faults {
namespace {

namespace fs = std::filesystem;

struct TimeFault {
  const char* name;
  bool japanese;
  const char* warning;  // the beginning of each warning line
  friend void PrintTo(const TimeFault& c, std::ostream* out) { *out << c.name; }
};

class ShotTimeFault : public ::testing::TestWithParam<TimeFault> {};

TEST_P(ShotTimeFault, IsAWarningNamingEachFile) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
  FaultDisk disk(DiskKind::Plain, 0);
  if (!disk.Ready()) GTEST_SKIP() << disk.Reason();
  const std::string folder = disk.Path();
  EarlierCopies earlier(folder, 1000);
  const testing::TempFolder cameraFiles("camera");  // what the cameras hold, as files
  const std::string dumps = cameraFiles.String();
  constexpr int kPictures = 2;
  EmulatorProcess camera(
      {"--pictures", std::to_string(kPictures), "--picture-size", "3000", "--dump", dumps});

  testing::CliRunOptions options;
  options.environment = TracedEnvironment();
  options.wrapper = {
      "strace", "-o", "/dev/null", "-e", "trace=utimensat", "-e", "inject=utimensat:error=EPERM"};
  const testing::CliResult r =
      testing::RunCliWith({"copy", "--device", camera.Device(), "--out", folder, "--all", "--html",
                           "--quiet", "--lang", GetParam().japanese ? "ja" : "en"},
                          options);
  SCOPED_TRACE(r.out + r.err);
  EXPECT_EQ(r.exitStatus, 0);
  const FolderGain gain = earlier.Look({dumps});
  EXPECT_EQ(gain.pictures, kPictures);
  EXPECT_EQ(gain.pages, kPictures);
  EXPECT_EQ(gain.entries, kPictures);
  EXPECT_TRUE(gain.incomplete.empty());
  EXPECT_FALSE(gain.journalLeft);
  // Every picture and page kept the copy's time, and each is named.
  EXPECT_EQ(gain.undated.size(), 2u * kPictures);
  for (const std::string& name : gain.undated) {
    EXPECT_NE(r.err.find(GetParam().warning + folder + "/" + name + ": Operation not permitted\n"),
              std::string::npos)
        << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ShotTimeFault,
    ::testing::Values(TimeFault{"en", false, "The shot time could not be given to the file: "},
                      TimeFault{"ja", true, "撮影日時をファイルに付けられませんでした: "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrex::faults
