// The output folder's lock: one holder at a time, a bounded wait, no stale
// lock after a holder died, and nothing planted under its name followed.
#include "platform/folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/file_errors.h"
#include "platform/lock_file.h"
#include "support/planted_names.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A child process that takes the folder's lock, says so through a pipe, and
// then holds it for `holdMs` (or until it is killed).
class Holder {
 public:
  Holder(const std::string& folder, int holdMs) {
    int ends[2];
    if (::pipe(ends) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ends[0]);
      FolderLock lock;
      const char held = lock.Acquire(folder, milliseconds(0)) ? 'h' : 'f';
      (void)!::write(ends[1], &held, 1);
      ::usleep(static_cast<useconds_t>(holdMs) * 1000);
      lock.Release();
      ::_exit(0);
    }
    ::close(ends[1]);
    char held = 0;
    held_ = ::read(ends[0], &held, 1) == 1 && held == 'h';
    ::close(ends[0]);
  }
  ~Holder() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool Held() const { return held_; }
  pid_t Pid() const { return pid_; }
  void Kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST(FolderLock, AFreeFolderIsTakenAtOnceAndLeftClean) {
  testing::TempFolder folder{"lock"};
  FolderLock lock;
  const auto before = Clock::now();
  const FolderLockResult r = lock.Acquire(folder.String());
  ASSERT_TRUE(r) << r.failure.detail;
  EXPECT_LT(Clock::now() - before, milliseconds(1000));
  EXPECT_TRUE(lock.Held());
  EXPECT_EQ(lock.Path(), folder / kFolderLockName);
  // It takes no room from the pictures.
  EXPECT_TRUE(Exists(lock.Path()));
  EXPECT_EQ(ReadAll(lock.Path()), "");
  lock.Release();
  EXPECT_FALSE(lock.Held());
  EXPECT_FALSE(Exists(folder / kFolderLockName));
}

TEST(FolderLock, AHeldFolderIsRefusedAfterTheWait) {
  testing::TempFolder folder{"lock"};
  Holder holder(folder.String(), 10000);
  ASSERT_TRUE(holder.Held());
  FolderLock lock;
  const auto before = Clock::now();
  const FolderLockResult r = lock.Acquire(folder.String(), milliseconds(300));
  EXPECT_EQ(r.state, FolderLockState::InUse);
  EXPECT_GE(Clock::now() - before, milliseconds(300));
  EXPECT_FALSE(lock.Held());
  // The holder's lock file stays.
  EXPECT_TRUE(Exists(folder / kFolderLockName));
}

TEST(FolderLock, TheWaitEndsWhenTheHolderLetsGo) {
  testing::TempFolder folder{"lock"};
  Holder holder(folder.String(), 300);
  ASSERT_TRUE(holder.Held());
  FolderLock lock;
  const auto before = Clock::now();
  const FolderLockResult r = lock.Acquire(folder.String(), milliseconds(10000));
  ASSERT_TRUE(r) << r.failure.detail;
  EXPECT_LT(Clock::now() - before, milliseconds(5000));
  EXPECT_TRUE(lock.Held());
}

TEST(FolderLock, TheLockOfAKilledHolderNeverBlocks) {
  testing::TempFolder folder{"lock"};
  Holder holder(folder.String(), 10000);
  ASSERT_TRUE(holder.Held());
  holder.Kill();
  ASSERT_TRUE(Exists(folder / kFolderLockName)) << "the dead holder's file is left";
  FolderLock lock;
  const FolderLockResult r = lock.Acquire(folder.String(), milliseconds(0));
  ASSERT_TRUE(r) << r.failure.detail;
  lock.Release();
  EXPECT_FALSE(Exists(folder / kFolderLockName));
}

TEST(FolderLock, WaitingCanBeGivenUp) {
  testing::TempFolder folder{"lock"};
  FolderLock first;
  ASSERT_TRUE(first.Acquire(folder.String()));
  // A second lock of the same process is a second holder as well.
  FolderLock second;
  int looks = 0;
  const auto before = Clock::now();
  const FolderLockResult r =
      second.Acquire(folder.String(), milliseconds(10000), [&] { return ++looks < 3; });
  EXPECT_EQ(r.state, FolderLockState::InUse);
  EXPECT_EQ(looks, 3);
  EXPECT_LT(Clock::now() - before, milliseconds(5000));
}

TEST(FolderLock, AMissingFolderFails) {
  testing::TempFolder folder{"lock"};
  FolderLock lock;
  const FolderLockResult r = lock.Acquire(folder / "gone");
  EXPECT_EQ(r.state, FolderLockState::Failed);
  EXPECT_EQ(r.failure.failureNumber, FailPathNotFound);
  EXPECT_EQ(r.failure.path, folder / "gone" + "/" + kFolderLockName);
}

using testing::Planted;

class PlantedLockName : public ::testing::TestWithParam<Planted> {};

TEST_P(PlantedLockName, FailsWithoutWaitingOrWritingElsewhere) {
  testing::TempFolder folder{"lock"};
  testing::VictimFolder elsewhere;
  const std::string path = folder / kFolderLockName;
  const std::string victim = elsewhere.Victim();
  ASSERT_TRUE(testing::Plant(GetParam(), path, victim));
  FolderLock lock;
  const auto before = Clock::now();
  const FolderLockResult r = lock.Acquire(folder.String(), milliseconds(10000));
  EXPECT_LT(Clock::now() - before, milliseconds(1000));
  EXPECT_EQ(r.state, FolderLockState::Failed);
  EXPECT_EQ(r.failure.failureNumber, FailBadFileMode) << r.failure.detail;
  EXPECT_EQ(r.failure.path, path);
  EXPECT_TRUE(testing::VictimUntouched(GetParam(), victim));
  EXPECT_TRUE(Exists(path));
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedLockName, ::testing::ValuesIn(testing::kPlantedKinds),
                         [](const auto& info) { return testing::PlantedName(info.param); });

// Many processes count in one file, each step a read, a pause and a write
// under the lock: a step lost to two holders at once shows in the count. The
// holders remove the lock file as they let go, the race that a lock file
// removed under a waiter would lose.
TEST(FolderLock, HoldersNeverOverlap) {
  testing::TempFolder folder{"lock"};
  const std::string counter = folder / "count";
  std::ofstream(counter) << 0;
  constexpr int kProcesses = 6;
  constexpr int kSteps = 25;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int step = 0; step < kSteps; ++step) {
        FolderLock lock;
        if (!lock.Acquire(folder.String(), milliseconds(60000))) ::_exit(1);
        const int n = std::stoi(ReadAll(counter));
        ::usleep(200);
        std::ofstream(counter, std::ios::trunc) << n + 1;
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(ReadAll(counter), std::to_string(kProcesses * kSteps));
  EXPECT_FALSE(Exists(folder / kFolderLockName));
}

// A lock file whose holder lets go (and removes the name) just after this
// one opened the file and before it takes the lock: the lock it takes then
// is on a file without a name, which no later holder would see. It looks
// again and takes the lock of the file under the name.
class LateLockFile final : public LockFile {
 public:
  explicit LateLockFile(LockFile& holder) : holder_(holder) {}

 protected:
  void BeforeLock() override {
    if (++opened_ == 1) holder_.Unlock();
  }

 private:
  LockFile& holder_;
  int opened_ = 0;
};

TEST(LockFile, AFileLockedAfterItsHolderRemovedItIsNotTaken) {
  testing::TempFolder folder{"lock"};
  const std::string path = folder / "TOVREX.LCK";
  FileResult failure;
  LockFile first;
  ASSERT_EQ(first.TryLock(path, failure), LockTake::Held);
  LateLockFile second(first);
  ASSERT_EQ(second.TryLock(path, failure), LockTake::Held);
  EXPECT_TRUE(Exists(path)) << "the lock held is that of the file under the name";
  LockFile third;
  EXPECT_EQ(third.TryLock(path, failure), LockTake::InUse);
  EXPECT_FALSE(third.Held());
}

}  // namespace
}  // namespace tovrex
