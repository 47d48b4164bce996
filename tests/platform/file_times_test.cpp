/*
 * Tests that a local date and time becomes a file's modification and access time. The fixture sets
 * the process's time zone nine hours ahead of UTC for each test and then restores the former one,
 * so the expected seconds do not depend on the machine.
 */
#include "platform/file_times.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

class FileTimes : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied, since the setenv below may make getenv's pointer invalid. If TZ was unset,
    // savedZone_ stays empty and TearDown unsets it again.
    if (const char* zone = std::getenv("TZ")) savedZone_ = zone;
    ::setenv("TZ", "JST-9", 1);  // no summer time: one hour off would show
    ::tzset();
  }
  void TearDown() override {
    if (savedZone_) {
      ::setenv("TZ", savedZone_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  std::string File(const std::string& name) {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path) << "bytes";
    return path;
  }
  // lstat gives a link's own times, which the link test needs to tell the link from its target.
  static struct stat StatusOf(const std::string& path) {
    struct stat s {};
    EXPECT_EQ(::lstat(path.c_str(), &s), 0) << path;
    return s;
  }

  testing::TempFolder temp_{"times"};
  std::string folder_ = temp_.String();
  std::optional<std::string> savedZone_;
};

// 1997-05-23 14:07:41 in Japan is 05:07:41 UTC.
constexpr std::time_t k19970523At050741Utc = 864364061;
const LocalDateTime kShot{1997, 5, 23, 14, 7, 41};

TEST_F(FileTimes, ModificationAndAccessTimeAreTheLocalTime) {
  const std::string path = File("75NE07K.jpg");
  ASSERT_TRUE(SetFileTimes(path, kShot));
  const struct stat s = StatusOf(path);
  EXPECT_EQ(s.st_mtim.tv_sec, k19970523At050741Utc);
  EXPECT_EQ(s.st_mtim.tv_nsec, 0);
  EXPECT_EQ(s.st_atim.tv_sec, k19970523At050741Utc);
}

TEST_F(FileTimes, LinkGetsTheTimeAndWhatItPointsToKeepsItsOwn) {
  const std::string target = File("elsewhere.jpg");
  // Read before the call and compared after it; the target was created just now, so a change to
  // 1997 would show.
  const std::time_t targetBefore = StatusOf(target).st_mtim.tv_sec;
  const std::string link = folder_ + "/75NE07K.jpg";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  ASSERT_TRUE(SetFileTimes(link, kShot));
  EXPECT_EQ(StatusOf(link).st_mtim.tv_sec, k19970523At050741Utc);
  EXPECT_EQ(StatusOf(target).st_mtim.tv_sec, targetBefore);
}

TEST_F(FileTimes, MissingFileIsAFailure) {
  const FileResult r = SetFileTimes(folder_ + "/gone.jpg", kShot);
  EXPECT_FALSE(r);
  // The failure has to carry a number as well, not just convert to false.
  EXPECT_NE(r.failureNumber, 0);
}

}  // namespace
}  // namespace tovrex
