#include "platform/file_safety.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/file_errors.h"

namespace tovrex {
namespace {

// A folder of its own for one test, removed with everything in it; a file
// system may be mounted on it for the test.
class Folder {
 public:
  Folder() {
    char name[] = "/tmp/tovrex-files-XXXXXX";
    if (::mkdtemp(name) != nullptr) path_ = name;
  }
  ~Folder() {
    while (mounts_-- > 0) ::umount2(path_.c_str(), MNT_DETACH);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

  bool MountSmall(const char* size) {
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0) {
      return false;
    }
    ++mounts_;
    return true;
  }
  bool MakeReadOnly() {
    if (::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    ++mounts_;
    return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::string path_;
  int mounts_ = 0;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

const std::string kOld = "[Settings]\r\nPortNumber=1\r\n";

struct ReplaceCase {
  const char* name;
  bool existing;  // a file is there before
  bool leftover;  // a file beside it from an interrupted write
  std::string contents;
  friend void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }
};

class Replacing : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(Replacing, LeavesTheNewContentsAndNothingBeside) {
  const ReplaceCase& c = GetParam();
  Folder folder;
  const std::string path = folder / "TOVREX.INI";
  if (c.existing) WriteAll(path, kOld);
  if (c.leftover) WriteAll(ReplacementPathOf(path), "[Sett");
  const FileResult r = WriteFileReplacing(path, c.contents);
  ASSERT_TRUE(r) << r.detail;
  EXPECT_EQ(r.failureNumber, 0);
  EXPECT_TRUE(ReadAll(path) == c.contents);
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"TOVREX.INI"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Replacing,
    ::testing::Values(ReplaceCase{"New", false, false, "[Settings]\r\nPortNumber=2\r\n"},
                      ReplaceCase{"Existing", true, false, "x"},
                      ReplaceCase{"EmptyContents", true, false, ""},
                      ReplaceCase{"LeftoverBeside", true, true, "[Settings]\r\n"},
                      ReplaceCase{"LeftoverWithoutFile", false, true, "[Settings]\r\n"},
                      ReplaceCase{"AllByteValues", true, false,
                                  [] {
                                    std::string s;
                                    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
                                    return s;
                                  }()},
                      ReplaceCase{"ThreeMegabytes", true, false, std::string(3u << 20, '\r')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteFileReplacing, KeepsThePermissionsOfTheReplacedFile) {
  Folder folder;
  const std::string path = folder / "TOVREX.INI";
  WriteAll(path, kOld);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileReplacing(path, "new"));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(WriteFileReplacing, AMissingFolderIsPathNotFound) {
  Folder folder;
  const FileResult r = WriteFileReplacing(folder / "gone/TOVREX.INI", "new");
  EXPECT_FALSE(r);
  EXPECT_EQ(r.failureNumber, FailPathNotFound);
  EXPECT_FALSE(r.detail.empty());
  EXPECT_FALSE(Exists(folder / "gone"));
}

TEST(WriteFileReplacing, AWriteProtectedFolderKeepsTheOldFile) {
  Folder folder;
  const std::string path = folder / "TOVREX.INI";
  WriteAll(path, kOld);
  if (!folder.MakeReadOnly()) GTEST_SKIP() << "no read-only bind mount allowed here";
  const FileResult r = WriteFileReplacing(path, "new");
  EXPECT_EQ(r.failureNumber, FailPermissionDenied);
  EXPECT_EQ(ReadAll(path), kOld);
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"TOVREX.INI"});
}

TEST(WriteFileReplacing, AFullDiskKeepsTheOldFile) {
  Folder folder;
  if (!folder.MountSmall("64k")) GTEST_SKIP() << "no tmpfs mount allowed here";
  const std::string path = folder / "TOVREX.INI";
  const std::string old(40000, 'o');
  WriteAll(path, old);
  const FileResult r = WriteFileReplacing(path, std::string(40000, 'n'));
  EXPECT_EQ(r.failureNumber, FailDiskFull);
  EXPECT_EQ(ReadAll(path), old);
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"TOVREX.INI"});
}

// One step of WriteFileReplacing fails, through strace's fault injection on
// a child run of this program: the first fsync is the file's, the second the
// folder's. The child's exit code is the failure number.
TEST(FileSafetyChild, DISABLED_ReplaceOnce) {
  const char* path = std::getenv("TOVREX_REPLACE_PATH");
  ASSERT_NE(path, nullptr);
  const FileResult r = WriteFileReplacing(path, "new contents\r\n");
  std::_Exit(r ? 0 : r.failureNumber);
}

struct StepCase {
  const char* name;
  const char* inject;
  int failureNumber;
  bool replaced;
  friend void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }
};

class ReplacingStep : public ::testing::TestWithParam<StepCase> {};

bool StraceWorks() {
  return std::system("strace -qq -o /dev/null -e trace=getpid true >/dev/null 2>&1") == 0;
}

TEST_P(ReplacingStep, FailsWithoutLeavingHalfAFile) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace processes here (no ptrace)";
  const StepCase& c = GetParam();
  Folder folder;
  const std::string path = folder / "TOVREX.INI";
  WriteAll(path, kOld);
  const std::string call = std::string(c.inject).substr(0, std::string(c.inject).find(':'));
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv("TOVREX_REPLACE_PATH", path.c_str(), 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    const std::string trace = "trace=" + call;
    const std::string inject = std::string("inject=") + c.inject;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    ::execlp("strace", "strace", "-f", "-qq", "-o", "/dev/null", "-e", trace.c_str(), "-e",
             inject.c_str(), self.c_str(), "--gtest_also_run_disabled_tests",
             "--gtest_filter=FileSafetyChild.DISABLED_ReplaceOnce", nullptr);
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), c.failureNumber);
  EXPECT_EQ(ReadAll(path), c.replaced ? "new contents\r\n" : kOld);
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"TOVREX.INI"});
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ReplacingStep,
    ::testing::Values(StepCase{"FileFlushFails", "fsync:error=EIO:when=1", FailDeviceIo, false},
                      StepCase{"FileFlushFindsNoSpace", "fsync:error=ENOSPC:when=1", FailDiskFull,
                               false},
                      StepCase{"RenameRefused", "rename:error=EACCES", FailPermissionDenied, false},
                      // The new contents are in place; only their flush is in doubt.
                      StepCase{"FolderFlushFails", "fsync:error=EIO:when=2", FailDeviceIo, true},
                      StepCase{"PermissionsRefused", "fchmod:error=EPERM", 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileWriter, NewOnlyNeverTakesAnExistingName) {
  Folder folder;
  WriteAll(folder / "75NE07K.jpg", "picture");
  FileWriter file;
  const FileResult r = file.Create(folder / "75NE07K.jpg", CreateMode::NewOnly);
  EXPECT_EQ(r.failureNumber, FailFileAlreadyOpen);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(ReadAll(folder / "75NE07K.jpg"), "picture");

  ASSERT_TRUE(file.Create(folder / "75NE07K-1.jpg", CreateMode::NewOnly));
  ASSERT_TRUE(file.Write(std::string("a\0b", 3)));
  ASSERT_TRUE(file.Flush());
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadAll(folder / "75NE07K-1.jpg"), std::string("a\0b", 3));
}

TEST(FileWriter, ReplaceEmptiesAnExistingFile) {
  Folder folder;
  WriteAll(folder / "DSCINDEX.new", std::string(10000, 'x'));
  FileWriter file;
  ASSERT_TRUE(file.Create(folder / "DSCINDEX.new", CreateMode::Replace));
  ASSERT_TRUE(file.Write("<HTML>\r\n"));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadAll(folder / "DSCINDEX.new"), "<HTML>\r\n");
}

TEST(FileReader, ReadsEveryByteAndThenNothing) {
  Folder folder;
  WriteAll(folder / "page", std::string("x\0\r\n", 4));
  FileReader file;
  ASSERT_TRUE(file.Open(folder / "page"));
  char buffer[16];
  std::size_t got = 0;
  ASSERT_TRUE(file.Read(buffer, sizeof buffer, got));
  EXPECT_EQ(std::string(buffer, got), std::string("x\0\r\n", 4));
  ASSERT_TRUE(file.Read(buffer, sizeof buffer, got));
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(FileReader().Open(folder / "none").failureNumber, FailFileNotFound);
}

TEST(FileNames, RenameRemoveAndProbe) {
  Folder folder;
  WriteAll(folder / "a", "A");
  WriteAll(folder / "b", "B");
  EXPECT_TRUE(RenameReplacing(folder / "a", folder / "b"));
  EXPECT_EQ(ReadAll(folder / "b"), "A");
  EXPECT_TRUE(IsMissingFile(ProbeFile(folder / "a")));
  EXPECT_TRUE(ProbeFile(folder / "b"));
  EXPECT_TRUE(IsMissingFile(RenameReplacing(folder / "a", folder / "c")));
  EXPECT_TRUE(RemoveFile(folder / "b"));
  EXPECT_TRUE(IsMissingFile(RemoveFile(folder / "b")));
  EXPECT_TRUE(FlushFolder(folder.path()));
  EXPECT_FALSE(FlushFolder(folder / "gone"));
}

TEST(FileNames, FolderOf) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/photos/DSCINDEX.htm", "/photos"},
      {"photos/a/b.htm", "photos/a"},
      {"DSCINDEX.htm", "."},
      {"/DSCINDEX.htm", "/"},
      {"photos/", "photos"},
  };
  for (const auto& [path, folder] : cases) EXPECT_EQ(FolderOf(path), folder) << path;
}

}  // namespace
}  // namespace tovrex
