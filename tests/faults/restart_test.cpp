// A copy started at once after a killed one, on a paced line: the killed
// run's last reply is still on its way when the new run opens the port and
// sends its reset frame. The new run clears the line first, and a reply the
// camera gave an earlier request is never taken for the next one: it copies
// every picture, the first time.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "faults/cli_under_fault.h"
#include "support/cli_process.h"
#include "support/emulator_process.h"
#include "support/temp_folder.h"

namespace tovrex::faults {
namespace {

namespace fs = std::filesystem;

constexpr int kPictures = 2;

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct RestartCase {
  const char* name;
  std::string speed;
  std::string frame;  // the request in whose reply the first run is killed
  int occurrence;
};

void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

class RestartAfterKill : public ::testing::TestWithParam<RestartCase> {};

TEST_P(RestartAfterKill, CopyStartedAtOnceCopiesEveryPicture) {
  const RestartCase& c = GetParam();
  testing::TempFolder temp;
  const std::string out = temp / "out";
  const std::string dumps = temp / "camera";
  fs::create_directories(out);
  EmulatorProcess camera({"--pictures", std::to_string(kPictures), "--picture-size", "5000",
                          "--speed", c.speed, "--dump", dumps});
  const std::vector<std::string> copy = {"copy",    "--device", camera.Device(), "--out",  out,
                                         "--speed", c.speed,    "--all",         "--quiet"};
  const CliRun killed =
      RunCliUnderFault(copy, {Moment::HostFrame, c.frame, c.occurrence}, &camera, out, [](int pid) {
        ::kill(pid, SIGKILL);
        return true;
      });
  ASSERT_TRUE(killed.struck) << killed.err;
  ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.err;

  // At once: the camera is still sending the killed run's reply.
  const testing::CliResult again = testing::RunCli(copy, {{"TOVREX_DEBUG", "1"}});
  SCOPED_TRACE("debug output of the second run:\n" + again.err + "\nframes:\n" + camera.LogText());
  ASSERT_TRUE(again.finished);
  EXPECT_EQ(again.exitStatus, 0);
  EXPECT_NE(again.out.find("Summary: copied " + std::to_string(kPictures) + ","), std::string::npos)
      << again.out;
  std::vector<std::string> saved;
  for (const auto& e : fs::directory_iterator(out)) {
    if (e.path().extension() == ".jpg") saved.push_back(e.path().string());
  }
  EXPECT_EQ(saved.size(), static_cast<std::size_t>(kPictures));
  // Each is the camera's picture behind its own header.
  for (const std::string& file : saved) {
    bool found = false;
    for (const auto& d : fs::directory_iterator(dumps)) {
      const std::string original = ReadText(d.path());
      const std::string copied = ReadText(file);
      found = found || (copied.size() == original.size() &&
                        copied.compare(126, std::string::npos, original, 126) == 0);
    }
    EXPECT_TRUE(found) << file;
  }
}

const std::string kBlockRead = "02 0C 00 00 00 00 04 00";
const std::string kRecordRead = "02 0C 00 00 00 00 00 A0";

INSTANTIATE_TEST_SUITE_P(Faults, RestartAfterKill,
                         ::testing::Values(RestartCase{"BlockAt38400", "38400", kBlockRead, 3},
                                           RestartCase{"LastBlockAt38400", "38400", kBlockRead, 7},
                                           RestartCase{"RecordAt38400", "38400", kRecordRead, 2},
                                           RestartCase{"BlockAt9600", "9600", kBlockRead, 3},
                                           RestartCase{"RecordAt9600", "9600", kRecordRead, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrex::faults
