// A picture's page that fails once is written again. strace injects one
// failure into one system call of the real tovrex-cli that writes a page:
// the open of the page's new file, its flush, or the rename that
// puts it under its name, for each picture of the run in turn, with the
// errors a full disk, a failing disk or a read-only file system give. The
// run names every picture whose page was not written, and its page; no empty
// file is left as the page; the next run, without a fault, writes the page:
// every picture then has its whole page and its entry, and nothing is left.
//
// Which call to strike is learnt from a run without a fault in a folder of
// the same content (strace counts each system call apart, so the nth open of
// the run is the same open in both runs).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "faults/cli_under_fault.h"
#include "faults/earlier_copies.h"
#include "faults/fault_disk.h"
#include "platform/journal_key.h"
#include "support/cli_process.h"
#include "support/emulator_process.h"
#include "support/temp_folder.h"

namespace tovrex::faults {
namespace {

namespace fs = std::filesystem;

constexpr int kPictures = 3;
const char* const kTraced = "openat,fsync,rename,renameat,renameat2";

enum class Step { Open, Flush, Rename };

struct PageFault {
  const char* name;
  Step step;
  const char* error;  // as strace names it
  int picture;        // 1 to kPictures: whose page
  friend void PrintTo(const PageFault& c, std::ostream* out) { *out << c.name; }
};

// The count of writes of a run is not the same from run to run (the serial
// line's), so a write is not struck; a page's bytes go in one write after its
// open, and a failed write fails the page as the flush after it does.
const PageFault kCases[] = {
    {"open_enospc_1", Step::Open, "ENOSPC", 1},   {"open_erofs_2", Step::Open, "EROFS", 2},
    {"open_eacces_3", Step::Open, "EACCES", 3},   {"flush_eio_1", Step::Flush, "EIO", 1},
    {"flush_enospc_2", Step::Flush, "ENOSPC", 2}, {"flush_erofs_3", Step::Flush, "EROFS", 3},
    {"rename_erofs_1", Step::Rename, "EROFS", 1}, {"rename_enospc_2", Step::Rename, "ENOSPC", 2},
    {"rename_eio_3", Step::Rename, "EIO", 3},
};

// The system call of `step` in strace's log of a run, and which of its kind
// (from 1) wrote the page of the `picture`th picture.
struct Strike {
  std::string syscall;
  int occurrence = 0;
};

Strike FindStrike(const std::string& log, Step step, int picture) {
  static const std::string page = R"(\.[0-9A-Z_]{7}(-[0-9]+)?\.htm\.[0-9A-Za-z]{12}\.tmp)";
  static const std::regex call(R"(^([a-z0-9_]+)\((.*)$)");
  std::map<std::string, int> counts;
  int pages = 0;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, call)) continue;
    const std::string name = m[1];
    const std::string args = m[2];
    const int n = ++counts[name];
    const bool open = name == "openat" && std::regex_search(args, std::regex(page + "\", O_"));
    if (open) ++pages;
    if (pages != picture) continue;
    const bool ours = (step == Step::Open && open) ||
                      (step == Step::Flush && name == "fsync" &&
                       std::regex_search(args, std::regex(page + ">"))) ||
                      (step == Step::Rename && name.rfind("rename", 0) == 0 &&
                       std::regex_search(args, std::regex(page + "\"")));
    if (ours) return {name, n};
  }
  return {};
}

class PageWriteFault : public ::testing::TestWithParam<PageFault> {
 protected:
  // Every run has the same key already, so that none makes it (which would
  // add opens to one run only).
  void SetUp() override {
    fs::create_directories(config.Path() / "tovrex");
    const std::string key = (config.Path() / "tovrex" / kJournalKeyName).string();
    WriteWholeFile(key, std::string(64, 'A'));
    fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
  }
  testing::CliResult Copy(const std::string& folder, const std::string& dumps,
                          std::vector<std::string> wrapper) {
    EmulatorProcess camera(
        {"--pictures", std::to_string(kPictures), "--picture-size", "3000", "--dump", dumps});
    testing::CliRunOptions options;
    if (!wrapper.empty()) options.environment = TracedEnvironment();
    options.environment["XDG_CONFIG_HOME"] = config.String();
    options.wrapper = std::move(wrapper);
    return testing::RunCliWith(
        {"copy", "--device", camera.Device(), "--out", folder, "--all", "--html", "--quiet"},
        options);
  }

  testing::TempFolder config;  // the user's configuration folder, with the journal's key
};

TEST_P(PageWriteFault, IsWrittenByTheNextRunAndNamed) {
  const PageFault& c = GetParam();
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";

  // The run without a fault, in a folder like the one struck.
  FaultDisk dry(DiskKind::Plain, 0);
  if (!dry.Ready()) GTEST_SKIP() << dry.Reason();
  const EarlierCopies dryEarlier(dry.Path(), 1000);
  const std::string dryDumps = dry.Path() + "-camera";
  fs::create_directories(dryDumps);
  const std::string log = dry.Path() + "-strace.log";
  const testing::CliResult plain = Copy(
      dry.Path(), dryDumps, {"strace", "-o", log, "-y", "-e", std::string("trace=") + kTraced});
  ASSERT_EQ(plain.exitStatus, 0) << plain.err;
  const Strike strike = FindStrike(ReadWholeFile(log), c.step, c.picture);
  fs::remove(log);
  fs::remove_all(dryDumps);
  ASSERT_GT(strike.occurrence, 0) << "the run without a fault wrote no such page";

  FaultDisk disk(DiskKind::Plain, 0);
  ASSERT_TRUE(disk.Ready());
  const std::string folder = disk.Path();
  EarlierCopies earlier(folder, 1000);
  const std::string dumps = folder + "-camera";
  fs::create_directories(dumps);
  const testing::CliResult struck =
      Copy(folder, dumps,
           {"strace", "-o", "/dev/null", "-e", "trace=" + strike.syscall, "-e",
            "inject=" + strike.syscall + ":error=" + c.error +
                ":when=" + std::to_string(strike.occurrence)});
  SCOPED_TRACE("the struck run:\n" + struck.out + struck.err);
  // Every picture is saved; one page is not.
  EXPECT_EQ(struck.exitStatus, 73);
  const FolderGain gain = earlier.Look({dumps});
  EXPECT_EQ(gain.pictures, kPictures);
  ASSERT_EQ(gain.incomplete.size(), 1u);
  const std::string picture = gain.incomplete.front();
  const std::string page = picture.substr(0, picture.size() - 3) + "htm";
  // No empty file stands for the page.
  EXPECT_FALSE(fs::exists(folder + "/" + page) && fs::file_size(folder + "/" + page) == 0)
      << "an empty page was left";
  EXPECT_NE(struck.err.find("Pictures whose index entry or page could not be written: 1\n"),
            std::string::npos);
  EXPECT_NE(struck.err.find("  " + picture + ": its page " + folder + "/" + page +
                            " could not be written"),
            std::string::npos)
      << "the picture and its page are not named";

  const testing::CliResult next = Copy(folder, dumps, {});
  SCOPED_TRACE("the next run:\n" + next.out + next.err);
  EXPECT_EQ(next.exitStatus, 0);
  EXPECT_EQ(next.err, "");
  const FolderGain after = earlier.Look({dumps});
  EXPECT_EQ(after.pictures, kPictures);
  EXPECT_EQ(after.pages, kPictures);
  EXPECT_EQ(after.entries, kPictures);
  EXPECT_TRUE(after.incomplete.empty()) << after.incomplete.front();
  EXPECT_TRUE(after.undated.empty()) << after.undated.front();
  EXPECT_FALSE(after.journalLeft);
  fs::remove_all(dumps);
}

INSTANTIATE_TEST_SUITE_P(Cases, PageWriteFault, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrex::faults
