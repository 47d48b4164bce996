// A picture's page that fails once is written again. One system call of the
// real tovrex-cli that writes a page fails (a preloaded library makes it
// fail, shim/fail_calls.cpp): the open of the page's new file, its write,
// its flush, or the rename that puts it under its name, for each picture of
// the run in turn, with the errors a full disk, a failing disk or a
// read-only file system give. The run names every picture whose page was
// not written, and its page; no empty file is left as the page; the next
// run, without a fault, writes the page: every picture then has its whole
// page and its entry, and nothing is left.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
// The new file a page is written into before it gets its name.
const char* const kPageFile = "/\\.[0-9A-Z_]{7}(-[0-9]+)?\\.htm\\.[0-9A-Za-z]{12}\\.tmp$";

enum class Step { Open, Write, Flush, Rename };

struct PageFault {
  const char* name;
  Step step;
  int error;
  int picture;  // 1 to kPictures: whose page
  friend void PrintTo(const PageFault& c, std::ostream* out) { *out << c.name; }
};

const PageFault kCases[] = {
    {"open_enospc_1", Step::Open, ENOSPC, 1},   {"open_erofs_2", Step::Open, EROFS, 2},
    {"open_eacces_3", Step::Open, EACCES, 3},   {"write_enospc_1", Step::Write, ENOSPC, 1},
    {"write_eio_2", Step::Write, EIO, 2},       {"flush_eio_1", Step::Flush, EIO, 1},
    {"flush_enospc_2", Step::Flush, ENOSPC, 2}, {"flush_erofs_3", Step::Flush, EROFS, 3},
    {"rename_erofs_1", Step::Rename, EROFS, 1}, {"rename_enospc_2", Step::Rename, ENOSPC, 2},
    {"rename_eio_3", Step::Rename, EIO, 3},
};

const char* CallOf(Step step) {
  switch (step) {
    case Step::Open:
      return "open";
    case Step::Write:
      return "write";
    case Step::Flush:
      return "fsync";
    case Step::Rename:
      break;
  }
  return "rename";
}

class PageWriteFault : public ::testing::TestWithParam<PageFault> {
 protected:
  // The runs keep the journal's key in a configuration folder of the test's
  // own, made beforehand.
  void SetUp() override {
    fs::create_directories(config.Path() / "tovrex");
    const std::string key = (config.Path() / "tovrex" / kJournalKeyName).string();
    WriteWholeFile(key, std::string(64, 'A'));
    fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
  }
  // A run, with the page fault of `fault` when given.
  testing::CliResult Copy(const std::string& folder, const std::string& dumps,
                          const PageFault* fault) {
    EmulatorProcess camera(
        {"--pictures", std::to_string(kPictures), "--picture-size", "3000", "--dump", dumps});
    testing::CliRunOptions options;
    options.environment["XDG_CONFIG_HOME"] = config.String();
    if (fault != nullptr) {
      const char* asan = std::getenv("ASAN_OPTIONS");
      options.environment = {
          {"XDG_CONFIG_HOME", config.String()},
          {"LD_PRELOAD", TOVREX_FAIL_CALLS_PATH},
          // A sanitizer's runtime would insist on being loaded first.
          {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"},
          {"TOVREX_FAIL_CALL", CallOf(fault->step)},
          {"TOVREX_FAIL_PATTERN", kPageFile},
          {"TOVREX_FAIL_WHEN", std::to_string(fault->picture)},
          {"TOVREX_FAIL_ERRNO", std::to_string(fault->error)},
      };
    }
    return testing::RunCliWith(
        {"copy", "--device", camera.Device(), "--out", folder, "--all", "--html", "--quiet"},
        options);
  }

  testing::TempFolder config;  // the user's configuration folder, with the journal's key
};

TEST_P(PageWriteFault, IsWrittenByTheNextRunAndNamed) {
  const PageFault& c = GetParam();
  FaultDisk disk(DiskKind::Plain, 0);
  if (!disk.Ready()) GTEST_SKIP() << disk.Reason();
  const std::string folder = disk.Path();
  EarlierCopies earlier(folder, 1000);
  const testing::TempFolder cameraFiles("camera");  // what the cameras hold, as files
  const std::string dumps = cameraFiles.String();
  const testing::CliResult struck = Copy(folder, dumps, &c);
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

  const testing::CliResult next = Copy(folder, dumps, nullptr);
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
}

INSTANTIATE_TEST_SUITE_P(Cases, PageWriteFault, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrex::faults
