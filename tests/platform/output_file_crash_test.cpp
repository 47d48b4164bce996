// A new output file is seen in its folder only once it is complete: a
// program killed while it writes a picture leaves nothing behind, and the
// name is claimed without ever replacing a file that took it meanwhile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/file_errors.h"
#include "platform/output_file.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder, helpers to list, read and plant files in it, and a way to turn
// it read-only. The tests look at the folder by name, as another program would see it.
class OutputFileCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tries the folder's file system for O_TMPFILE, which opens a file that has no name yet. Where
    // that fails the tests are skipped, since they expect a half-written file to stay out of the
    // listing.
    const int fd = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) GTEST_SKIP() << "this file system has no unnamed files";
    ::close(fd);
  }
  void TearDown() override {
    // Runs before temp_ is destroyed, so the read-only mount is gone by the time the folder is to
    // be removed. MNT_DETACH takes it away even if something still has it in use.
    if (readOnly_) ::umount2(folder_.c_str(), MNT_DETACH);
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename());
    // directory_iterator promises no order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Contents(const std::string& name) const {
    std::ifstream in(folder_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Plant(const std::string& name, const std::string& contents) const {
    std::ofstream(folder_ + "/" + name, std::ios::binary) << contents;
  }
  bool MakeReadOnly() {
    // Takes two calls, because Linux ignores the read-only flag on the call that creates a bind
    // mount; the remount applies it. readOnly_ is set in between, so TearDown unmounts even when
    // the second call fails.
    if (::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    readOnly_ = true;
    return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
           0;
  }

  testing::TempFolder temp_{"output-crash"};
  std::string folder_ = temp_.String();
  bool readOnly_ = false;
};

// How far a child got with its picture before it was killed.
struct KillCase {
  const char* name;
  int blocks;  // 1024-byte blocks written
  friend void PrintTo(const KillCase& c, std::ostream* out) { *out << c.name; }
};

class KilledWhileWriting : public OutputFileCrash,
                           public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledWhileWriting, LeavesNoFileBehind) {
  Plant("7000000.jpg", "an earlier picture");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // SIGKILL cannot be caught and runs no destructors, so the clean folder cannot come from tidying
  // up in OutputFile. A child that exits with 1 failed to create or write, and the WIFSIGNALED
  // check then stops the test.
  if (child == 0) {
    OutputFile file;
    if (!file.Create(folder_, "75NE07K", ".jpg")) ::_exit(1);
    for (int i = 0; i < GetParam().blocks; ++i) {
      if (!file.Write(Bytes(1024, 0x5A))) ::_exit(1);
    }
    ::kill(::getpid(), SIGKILL);
    ::_exit(2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended with " << WEXITSTATUS(status);
  EXPECT_EQ(Names(), std::vector<std::string>{"7000000.jpg"});
  EXPECT_EQ(Contents("7000000.jpg"), "an earlier picture");
}

// The three moments are 0, 3072 and 40960 bytes written, each before Close.
INSTANTIATE_TEST_SUITE_P(Moments, KilledWhileWriting,
                         ::testing::Values(KillCase{"just_created", 0}, KillCase{"half_written", 3},
                                           KillCase{"all_written_not_closed", 40}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutputFileCrash, TheFileAppearsWholeAtCloseUnderTheNameCreateGave) {
  OutputFile file;
  ASSERT_TRUE(file.Create(folder_, "75NE07K", ".jpg"));
  EXPECT_EQ(file.Name(), "75NE07K.jpg");
  ASSERT_TRUE(file.Write(Bytes(2000, 0x41)));
  EXPECT_TRUE(Names().empty()) << "a partial picture can be seen";
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(file.Name(), "75NE07K.jpg");
  EXPECT_EQ(Names(), std::vector<std::string>{"75NE07K.jpg"});
  EXPECT_EQ(Contents("75NE07K.jpg"), std::string(2000, 'A'));
}

TEST_F(OutputFileCrash, ANameTakenWhileWritingIsLeftAloneAndTheNextOneUsed) {
  OutputFile file;
  ASSERT_TRUE(file.Create(folder_, "75NE07K", ".jpg"));
  ASSERT_EQ(file.Name(), "75NE07K.jpg");
  // The name was free at Create and is taken before Close, so Close has to notice the clash
  // itself. It moves on to the suffix -1, and Name and Path then give the new name.
  Plant("75NE07K.jpg", "someone else's");
  ASSERT_TRUE(file.Write(Bytes(3, 0x42)));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(file.Name(), "75NE07K-1.jpg");
  EXPECT_EQ(file.Path(), folder_ + "/75NE07K-1.jpg");
  EXPECT_EQ(Contents("75NE07K.jpg"), "someone else's");
  EXPECT_EQ(Contents("75NE07K-1.jpg"), "BBB");
}

TEST_F(OutputFileCrash, AFolderLockedBeforeCloseKeepsNoFileAndSaysSo) {
  OutputFile file;
  ASSERT_TRUE(file.Create(folder_, "75NE07K", ".jpg"));
  ASSERT_TRUE(file.Write(Bytes(100, 0x43)));
  // Create and Write have already succeeded when the folder turns read-only, so the failure has to
  // come from Close.
  if (!MakeReadOnly()) GTEST_SKIP() << "read-only bind mounts are not allowed here";
  const FileResult closed = file.Close();
  EXPECT_FALSE(closed);
  EXPECT_EQ(closed.failureNumber, FailPermissionDenied);
  file.Discard();
  EXPECT_TRUE(Names().empty());
}

}  // namespace
}  // namespace tovrex
