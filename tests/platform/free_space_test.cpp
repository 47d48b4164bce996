/*
 * Checks the free space reported for a folder against statvfs, the climb from a missing path to
 * the nearest folder that exists, and the rounding of file sizes up to whole blocks.
 */
#include "platform/free_space.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <filesystem>

#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

TEST(FreeSpace, ComesFromTheFolderItselfInBytesAndBlocks) {
  const testing::TempFolder temp("free-space");
  const fs::path& folder = temp.Path();
  struct statvfs vfs {};
  ASSERT_EQ(::statvfs(folder.c_str(), &vfs), 0);
  const auto space = DriveFreeSpace(folder.string(), "");
  ASSERT_TRUE(space.has_value());
  EXPECT_GE(space->blockSize, 512);
  // 64-bit: no clamp at the largest 32-bit value.
  const std::int64_t expected =
      static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
  // The two figures are taken at different moments on a disk that other programs may be using, so
  // they may differ by up to 64 million bytes.
  EXPECT_NEAR(static_cast<double>(space->freeBytes), static_cast<double>(expected), 64e6);
}

TEST(FreeSpace, MissingFolderCountsWithTheNearestFolderAboveIt) {
  const testing::TempFolder temp("free-space");
  const fs::path& folder = temp.Path();
  EXPECT_EQ(NearestExistingFolder((folder / "not" / "yet").string()), folder.string());
  EXPECT_TRUE(DriveFreeSpace((folder / "not" / "yet").string(), "").has_value());
  EXPECT_EQ(NearestExistingFolder(""), "");
}

TEST(FreeSpace, NothingToAskIsUnknownNotZero) { EXPECT_FALSE(DriveFreeSpace("", "").has_value()); }

TEST(FreeSpace, WholeBlocks) {
  struct Case {
    std::int64_t size, block, taken;
  };
  // A started block counts in full: 52000 bytes need 13 blocks of 4096, which is 53248. A block
  // size of 1 or 0 leaves the size as it is, so an unknown block size does not divide by zero.
  for (const Case& c :
       {Case{0, 4096, 0}, Case{1, 4096, 4096}, Case{4096, 4096, 4096}, Case{4097, 4096, 8192},
        Case{52000, 4096, 53248}, Case{52000, 1, 52000}, Case{52000, 0, 52000}}) {
    EXPECT_EQ(InWholeBlocks(c.size, c.block), c.taken) << c.size << " in " << c.block;
  }
}

}  // namespace
}  // namespace tovrex
