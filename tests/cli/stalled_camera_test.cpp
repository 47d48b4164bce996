// A camera that answers every read with a reply that carries no data and no
// last-block mark (the seven-byte header alone, or only three bytes) would
// keep a read going for ever. tovrex-cli ends such a read of the directory
// or of a picture as a time-out after --empty-replies replies in a row (100
// unless told), in list and in copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/cli_process.h"
#include "support/emulator_process.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

using testing::CliResult;

// One picture of 3000 bytes: the directory comes in reads 1 and 2, the
// picture's record in read 3, the picture itself from read 4 on.
constexpr int kDirectorySecondRead = 2;
constexpr int kPictureFirstRead = 4;

struct StallCase {
  const char* name;
  const char* fault;  // the emulator's option
  int from;           // the first read that brings nothing
  const char* command;
  int limit;  // 0: the default bound
  friend void PrintTo(const StallCase& c, std::ostream* out) { *out << c.name; }
};

const StallCase kCases[] = {
    {"directory_empty_blocks_copy", "--empty-blocks", kDirectorySecondRead, "copy", 0},
    {"directory_stub_blocks_copy", "--stub-blocks", kDirectorySecondRead, "copy", 7},
    {"directory_empty_blocks_list", "--empty-blocks", 1, "list", 3},
    {"directory_stub_blocks_list", "--stub-blocks", kDirectorySecondRead, "list", 0},
    {"picture_empty_blocks", "--empty-blocks", kPictureFirstRead, "copy", 5},
    {"picture_stub_blocks", "--stub-blocks", kPictureFirstRead, "copy", 0},
    // A picture that brought data before it stalled.
    {"picture_empty_blocks_after_data", "--empty-blocks", kPictureFirstRead + 1, "copy", 4},
};

class StalledCamera : public ::testing::TestWithParam<StallCase> {};

TEST_P(StalledCamera, ReadEndsAsATimeOutAfterTheBound) {
  const StallCase& c = GetParam();
  testing::TempFolder out;
  EmulatorProcess camera({"--pictures", "1", "--picture-size", "3000",
                          std::string(c.fault) + "=" + std::to_string(c.from)});
  std::vector<std::string> arguments = {c.command, "--device", camera.Device()};
  if (std::string(c.command) == "copy") {
    arguments.insert(arguments.end(), {"--out", out.String(), "--all", "--html", "--quiet"});
  }
  if (c.limit > 0) arguments.insert(arguments.end(), {"--empty-replies", std::to_string(c.limit)});
  testing::CliRunOptions options;
  options.timeoutMs = 30000;
  const CliResult r = testing::RunCliWith(arguments, options);
  ASSERT_TRUE(r.finished) << "the read never ended";
  EXPECT_EQ(r.exitStatus, 1) << r.err;
  const int limit = c.limit > 0 ? c.limit : 100;
  EXPECT_NE(r.err.find("**E20**\nTime out.\nThe camera sent " + std::to_string(limit) +
                       " replies in a row without data, so the read was ended "
                       "(--empty-replies).\n"),
            std::string::npos)
      << r.err;

  const auto frames = camera.HostFrames();
  const auto reads = std::count_if(frames.begin(), frames.end(), [](const std::string& f) {
    return f.find(" 02 0C 00 00 00 00 ") != std::string::npos;
  });
  EXPECT_EQ(reads, c.from - 1 + limit) << "reads before the read was given up";
  // The session is ended as after any failure.
  ASSERT_FALSE(frames.empty());
  EXPECT_NE(frames.back().find(" 01 02 "), std::string::npos);
  if (std::string(c.command) == "copy") {
    // Nothing of the picture is left; its page and entry were never begun.
    for (const auto& e : std::filesystem::directory_iterator(out.Path())) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name == "DSCINDEX.htm") << "left behind: " << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StalledCamera, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EmptyRepliesOption, TakesZeroToAMillion) {
  for (const char* bad : {"-1", "x", "", "1000001"}) {
    const CliResult r = testing::RunCli(
        {"copy", "--device", "/dev/null", "--out", "/tmp", "--all", "--empty-replies", bad});
    EXPECT_EQ(r.exitStatus, 64) << bad;
    EXPECT_NE(r.err.find("--empty-replies takes 0 to 1000000"), std::string::npos) << r.err;
  }
  const CliResult help = testing::RunCli({"copy", "--help"});
  EXPECT_NE(help.out.find("--empty-replies N"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace tovrex
