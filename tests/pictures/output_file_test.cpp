#include "platform/output_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/bytes.h"
#include "common/file_errors.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("tovrex-output-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  void Plant(const std::string& name, const std::string& contents) {
    std::ofstream(folder_ / name, std::ios::binary) << contents;
  }
  std::string Contents(const std::string& name) {
    std::ifstream in(folder_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path folder_;
};

TEST_F(OutputFileTest, TakenNamesGetTheFirstFreeSuffix) {
  Plant("75NE07K.jpg", "earlier picture");
  Plant("75NE07K-1.jpg", "another earlier picture");
  Plant("75NE07K-3.jpg", "a later one");
  OutputFile f;
  ASSERT_TRUE(f.Create(folder_.string(), "75NE07K", ".jpg"));
  EXPECT_EQ(f.Name(), "75NE07K-2.jpg");
  const Bytes data{1, 2, 3};
  ASSERT_TRUE(f.Write(data));
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(Contents("75NE07K.jpg"), "earlier picture");
  EXPECT_EQ(Contents("75NE07K-1.jpg"), "another earlier picture");
  EXPECT_EQ(Contents("75NE07K-2.jpg"), std::string("\x01\x02\x03"));
  EXPECT_EQ(Contents("75NE07K-3.jpg"), "a later one");
}

TEST_F(OutputFileTest, FreeNameIsUsedAsItStands) {
  OutputFile f;
  ASSERT_TRUE(f.Create(folder_.string() + "/", "0110000", ".pmp"));
  EXPECT_EQ(f.Name(), "0110000.pmp");
  EXPECT_EQ(f.Path(), (folder_ / "0110000.pmp").string());
}

TEST_F(OutputFileTest, DiscardDeletesOnlyItsOwnFile) {
  OutputFile f;
  ASSERT_TRUE(f.Create(folder_.string(), "7CVN59U", ".jpg"));
  ASSERT_TRUE(f.Close());
  f.Discard();
  EXPECT_FALSE(fs::exists(folder_ / "7CVN59U.jpg"));
  // Someone else's file of the same name, made after the discard, stays.
  Plant("7CVN59U.jpg", "theirs");
  f.Discard();
  EXPECT_EQ(Contents("7CVN59U.jpg"), "theirs");
}

TEST_F(OutputFileTest, UnfinishedFileIsDeletedWithItsObject) {
  {
    OutputFile f;
    ASSERT_TRUE(f.Create(folder_.string(), "0110000", ".jpg"));
    ASSERT_TRUE(f.Write(Bytes(100, 0x55)));
  }
  EXPECT_FALSE(fs::exists(folder_ / "0110000.jpg"));
}

TEST_F(OutputFileTest, MissingFolderIsPathNotFound) {
  OutputFile f;
  const FileResult r = f.Create((folder_ / "missing").string(), "0110000", ".jpg");
  EXPECT_FALSE(r);
  EXPECT_EQ(r.failureNumber, FailPathNotFound);
}

TEST_F(OutputFileTest, SymbolicLinkInTheWayIsNeverFollowed) {
  Plant("target", "precious");
  fs::create_symlink(folder_ / "target", folder_ / "0110000.jpg");
  OutputFile f;
  ASSERT_TRUE(f.Create(folder_.string(), "0110000", ".jpg"));
  EXPECT_EQ(f.Name(), "0110000-1.jpg");
  ASSERT_TRUE(f.Write(Bytes(3, 0x41)));
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(Contents("target"), "precious");
}

}  // namespace
}  // namespace tovrex
