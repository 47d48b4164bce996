/*
 * Tests the writing, reading, renaming and naming of files on a real file system. Failures are
 * brought about by a read-only mount, a tiny tmpfs, strace's fault injection and things planted
 * under the names in use. A typical test makes a Folder, runs one operation and then compares the
 * failure number, the bytes under the final name and the names left in the folder. The helpers use
 * plain streams and lstat, so the outcome is not judged by the code under test. Tests that need a
 * mount or strace skip themselves where these are not allowed.
 */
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
#include <optional>
#include <string>
#include <vector>

#include "common/file_errors.h"
#include "support/planted_names.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

// A folder of its own for one test, removed with everything in it; a file
// system may be mounted on it for the test.
class Folder {
 public:
  // Runs before the members are destroyed, so the mounts are gone when temp_ removes the folder.
  // Mounts on one path stack, so there is one unmount for each, and MNT_DETACH lets it succeed
  // while a file is still open there.
  ~Folder() {
    while (mounts_-- > 0) ::umount2(path_.c_str(), MNT_DETACH);
  }
  std::string operator/(const std::string& name) const { return temp_ / name; }
  const std::string& path() const { return path_; }

  // Mounts an empty tmpfs of the given size over the folder. Files written before would be hidden
  // by it, so it has to come first. False means the mount was refused, and the caller skips.
  bool MountSmall(const char* size) {
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0) {
      return false;
    }
    ++mounts_;
    return true;
  }
  // Bind-mounts the folder onto itself, so the files already in it stay visible, and then makes
  // that mount read-only. It takes two calls because the kernel ignores MS_RDONLY on the first
  // bind. The mount is counted between them, so a refused remount is still undone by the
  // destructor.
  bool MakeReadOnly() {
    if (::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    ++mounts_;
    return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }

 private:
  testing::TempFolder temp_{"files"};  // removed after the unmounts
  std::string path_ = temp_.String();
  int mounts_ = 0;
};

// A missing file reads as an empty string, so where that matters the tests look at Names or Exists
// as well.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// lstat does not follow links, so a link that leads nowhere still counts as there.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Names that begin with a dot are listed too, so a temporary left behind shows up in the
// comparison. Sorted, because a folder is read in no fixed order.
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
  std::string contents;
  // Without this a failing case would be printed as raw bytes; the name is enough to find it.
  friend void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }
};

class Replacing : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(Replacing, LeavesTheNewContentsAndNothingBeside) {
  const ReplaceCase& c = GetParam();
  Folder folder;
  const std::string path = folder / "TOVREX.INI";
  if (c.existing) WriteAll(path, kOld);
  const FileResult r = WriteFileReplacing(path, c.contents);
  ASSERT_TRUE(r) << r.detail;
  EXPECT_EQ(r.failureNumber, 0);
  // EXPECT_TRUE on the comparison and not EXPECT_EQ, which would print up to three megabytes on a
  // failure.
  EXPECT_TRUE(ReadAll(path) == c.contents);
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"TOVREX.INI"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Replacing,
    ::testing::Values(ReplaceCase{"New", false, "[Settings]\r\nPortNumber=2\r\n"},
                      ReplaceCase{"Existing", true, "x"}, ReplaceCase{"EmptyContents", true, ""},
                      ReplaceCase{"AllByteValues", true,
                                  [] {
                                    std::string s;
                                    // Takes in the null byte, CR and LF, so contents cut at a null
                                    // or changed as text would be noticed.
                                    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
                                    return s;
                                  }()},
                      ReplaceCase{"ThreeMegabytes", true, std::string(3u << 20, '\r')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteFileReplacing, AnUnfinishedWriteOfEarlierVersionsIsLeftAlone) {
  // TOVREX.INI.new is no name of this program's any more: whatever holds it
  // is someone's, and a link there leads nowhere we write.
  Folder folder;
  const std::string path = folder / "TOVREX.INI";
  WriteAll(folder / "victim", "theirs");
  ASSERT_EQ(::symlink((folder / "victim").c_str(), (path + ".new").c_str()), 0);
  ASSERT_TRUE(WriteFileReplacing(path, "mine"));
  EXPECT_EQ(ReadAll(path), "mine");
  EXPECT_EQ(ReadAll(folder / "victim"), "theirs");
}

TEST(WriteFileReplacing, KeepsThePermissionsOfTheReplacedFile) {
  Folder folder;
  const std::string path = folder / "TOVREX.INI";
  WriteAll(path, kOld);
  // Set with chmod because the mode a new file gets depends on the umask. The mask 07777 below
  // leaves out the file type bits of st_mode.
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
  // The write must not create the missing folder on its way.
  EXPECT_FALSE(Exists(folder / "gone"));
}

TEST(WriteFileReplacing, AWriteProtectedFolderKeepsTheOldFile) {
  Folder folder;
  const std::string path = folder / "TOVREX.INI";
  WriteAll(path, kOld);
  // The old file is written first, as nothing can be written afterwards. A read-only mount also
  // stops root, whom the folder's permission bits would not.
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
  // With pages of 4096 bytes the old file takes 10 of the 16 pages in 64k, which leaves 24576
  // bytes. The 40000 new ones cannot fit beside it, so the write fails while the old file still
  // has to be whole.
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
  // The parent passes the path in the environment, as the command line is taken up by gtest's
  // options.
  const char* path = std::getenv("TOVREX_REPLACE_PATH");
  ASSERT_NE(path, nullptr);
  const FileResult r = WriteFileReplacing(path, "new contents\r\n");
  // Ends the process at once with the number, so gtest cannot put its own exit code in its place.
  // Only the low eight bits reach the parent, so the numbers compared this way must stay below
  // 256.
  std::_Exit(r ? 0 : r.failureNumber);
}

struct StepCase {
  const char* name;
  // In strace's form, the system call first: "fsync:error=EIO:when=2" makes the second fsync fail
  // with EIO. Without "when" every such call fails.
  const char* inject;
  int failureNumber;
  bool replaced;
  friend void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }
};

class ReplacingStep : public ::testing::TestWithParam<StepCase> {};

// True only if strace is installed and may trace a child here; the shell reports either failure as
// a status other than 0.
bool StraceWorks() {
  return std::system("strace -qq -o /dev/null -e trace=getpid true >/dev/null 2>&1") == 0;
}

TEST_P(ReplacingStep, FailsWithoutLeavingHalfAFile) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace processes here (no ptrace)";
  const StepCase& c = GetParam();
  Folder folder;
  const std::string path = folder / "TOVREX.INI";
  WriteAll(path, kOld);
  // The part before the first colon is the call to trace: "fsync:error=EIO:when=1" gives "fsync".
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
    // Resolved to a real path here, because after the exec /proc/self/exe would lead to strace and
    // not to this program.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    ::execlp("strace", "strace", "-f", "-qq", "-o", "/dev/null", "-e", trace.c_str(), "-e",
             inject.c_str(), self.c_str(), "--gtest_also_run_disabled_tests",
             "--gtest_filter=FileSafetyChild.DISABLED_ReplaceOnce", nullptr);
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // A child killed by a signal has no exit code to compare.
  ASSERT_TRUE(WIFEXITED(status));
  // strace ends with the exit code of the program it ran, so this is the number from ReplaceOnce.
  // 127 would mean that strace could not be started.
  EXPECT_EQ(WEXITSTATUS(status), c.failureNumber);
  EXPECT_EQ(ReadAll(path), c.replaced ? "new contents\r\n" : kOld);
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"TOVREX.INI"});
}

// A failure number of 0 together with true means that the refused step is not counted as a
// failure: when fchmod is refused, the file is replaced all the same.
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

TEST(FileWriter, CreateNewNeverTakesAnExistingName) {
  Folder folder;
  WriteAll(folder / "75NE07K.jpg", "picture");
  FileWriter file;
  const FileResult r = file.CreateNew(folder / "75NE07K.jpg");
  EXPECT_EQ(r.failureNumber, FailFileAlreadyOpen);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(ReadAll(folder / "75NE07K.jpg"), "picture");

  ASSERT_TRUE(file.CreateNew(folder / "75NE07K-1.jpg"));
  // The length is given because the literal holds a null byte, at which the string would otherwise
  // end.
  ASSERT_TRUE(file.Write(std::string("a\0b", 3)));
  ASSERT_TRUE(file.Flush());
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadAll(folder / "75NE07K-1.jpg"), std::string("a\0b", 3));
}

TEST(FileWriter, TemporaryNamesAreNewEachTimeAndTellTheirFile) {
  Folder folder;
  FileWriter first;
  FileWriter second;
  ASSERT_TRUE(first.CreateTemporary(folder.path(), "DSCINDEX.new"));
  // The slash at the end must make no difference: FolderOf has to give the same folder for both
  // writers.
  ASSERT_TRUE(second.CreateTemporary(folder.path() + "/", "DSCINDEX.new"));
  EXPECT_NE(first.Path(), second.Path());
  for (const FileWriter* file : {&first, &second}) {
    EXPECT_EQ(FolderOf(file->Path()), folder.path());
    EXPECT_EQ(FinalNameOfTemporary(NameOf(file->Path())), "DSCINDEX.new") << file->Path();
    EXPECT_TRUE(Exists(file->Path()));
  }
  EXPECT_EQ(first.Identity().size, 0);
  ASSERT_TRUE(first.Write("12345"));
  // Asked again after the write with no Flush between, so the five bytes must already count in the
  // size.
  EXPECT_EQ(first.Identity().size, 5);
  EXPECT_TRUE(first.Identity().regular);
}

TEST(TemporaryNames, OnlyTheProgramsOwnFormCounts) {
  // The form is a dot, the final name, a dot, twelve letters or digits and ".tmp". The final name
  // may hold dots itself, so ".a.b.012345678901.tmp" gives "a.b", but it may not be empty, as in
  // "..abcdefABCDEF.tmp".
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {TemporaryNameOf("TOVREX.INI"), "TOVREX.INI"},
      {TemporaryNameOf("75NE07K-1.htm"), "75NE07K-1.htm"},
      {".TOVREX.INI.abcdefABCDEF.tmp", "TOVREX.INI"},
      {".a.b.012345678901.tmp", "a.b"},
      {"TOVREX.INI.new", std::nullopt},
      {".TOVREX.INI.abcdefABCDE.tmp", std::nullopt},    // eleven
      {".TOVREX.INI.abcdefABCDEFG.tmp", std::nullopt},  // thirteen
      {".TOVREX.INI.abcdef-BCDEF.tmp", std::nullopt},
      {"TOVREX.INI.abcdefABCDEF.tmp", std::nullopt},
      {".TOVREX.INIxabcdefABCDEF.tmp", std::nullopt},
      {"..abcdefABCDEF.tmp", std::nullopt},
      {".TOVREX.INI.abcdefABCDEF.tm", std::nullopt},
  };
  for (const auto& [name, final] : cases) EXPECT_EQ(FinalNameOfTemporary(name), final) << name;
}

TEST(TemporaryNames, RemovingLeftoversTakesOnlyFilesAndLinksOfThatName) {
  Folder folder;
  const std::string mine1 = TemporaryNameOf("TOVREX.INI");
  const std::string mine2 = TemporaryNameOf("TOVREX.INI");
  const std::string link = TemporaryNameOf("TOVREX.INI");
  const std::string dir = TemporaryNameOf("TOVREX.INI");
  const std::string other = TemporaryNameOf("DSCINDEX.new");
  WriteAll(folder / mine1, "half");
  WriteAll(folder / mine2, "");
  WriteAll(folder / "victim", "theirs");
  ASSERT_EQ(::symlink((folder / "victim").c_str(), (folder / link).c_str()), 0);
  ASSERT_EQ(::mkdir((folder / dir).c_str(), 0755), 0);
  WriteAll(folder / other, "other");
  WriteAll(folder / "TOVREX.INI.new", "legacy");
  WriteAll(folder / "TOVREX.INI", "settings");
  // The four are mine1, mine2, the link and the extra name passed in the list. The folder stays
  // although its name fits, and so does the temporary of DSCINDEX.new. Removing the link must not
  // touch the file it points to.
  EXPECT_EQ(RemoveTemporariesOf(folder.path(), "TOVREX.INI", {"TOVREX.INI.new"}), 4);
  std::vector<std::string> left = {"TOVREX.INI", dir, other, "victim"};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(Names(folder.path()), left);
  EXPECT_EQ(ReadAll(folder / "victim"), "theirs");
  // A missing folder counts as nothing to remove, not as an error.
  EXPECT_EQ(RemoveTemporariesOf(folder / "gone", "TOVREX.INI"), 0);
}

TEST(RenameNoReplace, NamesAFreeNameAndNeverReplacesATakenOne) {
  Folder folder;
  WriteAll(folder / "a", "A");
  WriteAll(folder / "b", "B");
  const FileResult taken = RenameNoReplace(folder / "a", folder / "b");
  EXPECT_EQ(taken.failureNumber, FailFileAlreadyOpen);
  EXPECT_EQ(ReadAll(folder / "a"), "A");
  EXPECT_EQ(ReadAll(folder / "b"), "B");
  // A link to nothing takes the name as much as a file does. If the rename followed it, "nowhere"
  // would come into being.
  ASSERT_TRUE(::symlink((folder / "nowhere").c_str(), (folder / "c").c_str()) == 0);
  EXPECT_EQ(RenameNoReplace(folder / "a", folder / "c").failureNumber, FailFileAlreadyOpen);
  EXPECT_FALSE(Exists(folder / "nowhere"));
  ASSERT_TRUE(RenameNoReplace(folder / "a", folder / "d"));
  EXPECT_FALSE(Exists(folder / "a"));
  EXPECT_EQ(ReadAll(folder / "d"), "A");
}

// What someone may plant under a name the program uses (the test support's
// set of planted things).
using testing::Planted;

class PlantedName : public ::testing::TestWithParam<Planted> {
 protected:
  void Plant(const std::string& path) { ASSERT_TRUE(testing::Plant(GetParam(), path, victim)); }
  // The victim (outside the folder the program writes) is as it was.
  void ExpectVictimUntouched() { EXPECT_TRUE(testing::VictimUntouched(GetParam(), victim)); }
  bool IsLinkToRegular() const { return GetParam() == Planted::LinkToFile; }

  Folder folder;
  // A folder apart from the one under test, so the victim never shows up in Names(folder). It is
  // declared before victim, which is initialised from it.
  testing::VictimFolder elsewhere;
  std::string victim = elsewhere.Victim();
};

TEST_P(PlantedName, ReadingTakesOnlyARegularFileAndNeverWaits) {
  const std::string path = folder / "DSCINDEX.htm";
  Plant(path);
  FileReader reader;
  const FileResult r = reader.Open(path);
  // Reading follows a link: one to a regular file gives that file's bytes, and one to nothing is
  // reported as a missing file. The other planted kinds are refused as a bad file mode, and
  // ProbeRegularFile has to agree with Open on that.
  if (IsLinkToRegular()) {
    ASSERT_TRUE(r) << r.detail;
    char buffer[64];
    std::size_t got = 0;
    ASSERT_TRUE(reader.Read(buffer, sizeof buffer, got));
    EXPECT_EQ(std::string(buffer, got), testing::kVictimBytes);
  } else if (GetParam() == Planted::LinkToNothing) {
    EXPECT_EQ(r.failureNumber, FailFileNotFound);
  } else {
    EXPECT_EQ(r.failureNumber, FailBadFileMode) << r.detail;
    EXPECT_EQ(r.path, path);
    EXPECT_EQ(ProbeRegularFile(path).failureNumber, FailBadFileMode);
  }
  std::string contents;
  EXPECT_EQ(ReadFileUpTo(path, 100, contents).ok, IsLinkToRegular());
}

TEST_P(PlantedName, ReplacingPutsTheFileInItsPlaceOrFails) {
  const std::string path = folder / "TOVREX.INI";
  Plant(path);
  const FileResult r = WriteFileReplacing(path, "new settings");
  // A folder cannot be replaced by renaming a file over it, so the write fails, and no temporary
  // may be left beside it. The other kinds give way to a regular file.
  if (GetParam() == Planted::Folder) {
    EXPECT_EQ(r.failureNumber, FailBadFileMode) << r.detail;
    EXPECT_EQ(r.path, path);
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"TOVREX.INI"});
  } else {
    ASSERT_TRUE(r) << r.detail;
    struct stat st {};
    // lstat and not stat, which would follow a link that was still there and report its target as
    // a regular file.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadAll(path), "new settings");
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"TOVREX.INI"});
  }
  ExpectVictimUntouched();
}

TEST_P(PlantedName, ANewFileNeverTakesThePlantedName) {
  const std::string path = folder / "75NE07K.jpg";
  Plant(path);
  FileWriter writer;
  // A planted link counts as a taken name wherever it leads, so nothing is created or written
  // through it.
  EXPECT_EQ(writer.CreateNew(path).failureNumber, FailFileAlreadyOpen);
  EXPECT_FALSE(writer.IsOpen());
  ExpectVictimUntouched();
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedName, ::testing::ValuesIn(testing::kPlantedKinds),
                         [](const auto& info) { return testing::PlantedName(info.param); });

TEST(FileReader, ReadsEveryByteAndThenNothing) {
  Folder folder;
  WriteAll(folder / "page", std::string("x\0\r\n", 4));
  FileReader file;
  ASSERT_TRUE(file.Open(folder / "page"));
  char buffer[16];
  std::size_t got = 0;
  ASSERT_TRUE(file.Read(buffer, sizeof buffer, got));
  EXPECT_EQ(std::string(buffer, got), std::string("x\0\r\n", 4));
  // The end of the file is a success with got at 0, not a failure; the first read has already
  // taken all 4 bytes into the 16-byte buffer.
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
  // "a" was renamed away above, so the missing source is what is reported here.
  EXPECT_TRUE(IsMissingFile(RenameReplacing(folder / "a", folder / "c")));
  EXPECT_TRUE(RemoveFile(folder / "b"));
  EXPECT_TRUE(IsMissingFile(RemoveFile(folder / "b")));
  EXPECT_TRUE(FlushFolder(folder.path()));
  EXPECT_FALSE(FlushFolder(folder / "gone"));
}

TEST(FileNames, FolderOf) {
  // The result is what stands before the last slash, so "photos/" gives "photos". A name without a
  // slash gives "." and a file directly under the root keeps "/".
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
