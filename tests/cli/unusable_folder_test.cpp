// An output folder that cannot be used, and a lock file that cannot be, are
// told with the reason and with what to fix: the folder with why it cannot
// take pictures, something planted under the lock file's name by that name.
// In both languages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/cli_process.h"
#include "support/emulator_process.h"
#include "support/read_only_folder.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;
using testing::CliResult;
using testing::RunCli;

enum class Spot {
  RegularFile,   // the folder's path names a file
  Fifo,          // ... a FIFO
  UnderAFile,    // a folder to be made below a file
  ProcSelf,      // /proc/self, a folder nobody may make files in
  ReadOnly,      // a folder on a read-only mount
  LockIsFifo,    // TOVREX.LCK in a usable folder is a FIFO
  LockIsLink,    // ... a symbolic link
  LockIsFolder,  // ... a folder
};

struct UnusableCase {
  const char* name;
  Spot spot;
  bool japanese;
  // The whole standard error, "{out}" standing for the output folder.
  std::string err;
  // Only the beginning of standard error is fixed (the system's reason
  // depends on who runs the test).
  bool beginningOnly = false;
  friend void PrintTo(const UnusableCase& c, std::ostream* out) { *out << c.name; }
};

const std::string kLockEn =
    "Bad File Mode\n{out}/TOVREX.LCK: not a regular file. This name is the lock file of the "
    "copies into this folder: remove what is there\n";
const std::string kLockJa =
    "このモードではファイルをオープンできません。\n{out}/TOVREX.LCK: "
    "通常のファイルではありません。このフォルダへのコピーが使うロックファイルの名前なので、"
    "これを削除してください\n";

const UnusableCase kCases[] = {
    {"file", Spot::RegularFile, false,
     "The output folder cannot be used: {out} (not a folder but a regular file)\n"},
    {"file_ja", Spot::RegularFile, true,
     "出力先のフォルダが使えません: {out} (フォルダではなく、通常のファイルです)\n"},
    {"fifo", Spot::Fifo, false,
     "The output folder cannot be used: {out} (not a folder but a pipe)\n"},
    {"fifo_ja", Spot::Fifo, true,
     "出力先のフォルダが使えません: {out} (フォルダではなく、パイプです)\n"},
    {"under_a_file", Spot::UnderAFile, false,
     "The output folder cannot be used: {out} (it cannot be made: Not a directory)\n"},
    {"under_a_file_ja", Spot::UnderAFile, true,
     "出力先のフォルダが使えません: {out} (フォルダを作れません: Not a directory)\n"},
    {"proc_self", Spot::ProcSelf, false,
     "The output folder cannot be used: {out} (new files cannot be made in it: ", true},
    {"read_only", Spot::ReadOnly, false,
     "The output folder cannot be used: {out} (new files cannot be made in it: "
     "Read-only file system)\n"},
    {"read_only_ja", Spot::ReadOnly, true,
     "出力先のフォルダが使えません: {out} (新しいファイルを作れません: Read-only file system)\n"},
    {"lock_fifo", Spot::LockIsFifo, false, kLockEn},
    {"lock_fifo_ja", Spot::LockIsFifo, true, kLockJa},
    {"lock_link", Spot::LockIsLink, false, kLockEn},
    {"lock_folder", Spot::LockIsFolder, false, kLockEn},
    {"lock_folder_ja", Spot::LockIsFolder, true, kLockJa},
};

std::string WithFolder(std::string text, const std::string& out) {
  for (std::size_t at; (at = text.find("{out}")) != std::string::npos;) text.replace(at, 5, out);
  return text;
}

class UnusableFolder : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableFolder, IsToldWithWhatToFix) {
  const UnusableCase& c = GetParam();
  testing::TempFolder temp;
  std::unique_ptr<testing::ReadOnlyFolder> readOnly;
  std::string out = temp / "out";
  switch (c.spot) {
    case Spot::RegularFile:
      std::ofstream(out) << "not a folder";
      break;
    case Spot::Fifo:
      ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
      break;
    case Spot::UnderAFile:
      std::ofstream(out) << "not a folder";
      out += "/photos";
      break;
    case Spot::ProcSelf:
      out = "/proc/self";
      break;
    case Spot::ReadOnly:
      readOnly = std::make_unique<testing::ReadOnlyFolder>();
      if (!readOnly->Lock()) GTEST_SKIP() << readOnly->Reason();
      out = readOnly->Path();
      break;
    case Spot::LockIsFifo:
      fs::create_directories(out);
      ASSERT_EQ(::mkfifo((out + "/TOVREX.LCK").c_str(), 0600), 0);
      break;
    case Spot::LockIsLink:
      fs::create_directories(out);
      fs::create_symlink(temp / "elsewhere", out + "/TOVREX.LCK");
      break;
    case Spot::LockIsFolder:
      fs::create_directories(out + "/TOVREX.LCK");
      break;
  }
  EmulatorProcess camera({"--pictures", "1"});
  const CliResult r = RunCli({"copy", "--device", camera.Device(), "--out", out, "--all", "--quiet",
                              "--lang", c.japanese ? "ja" : "en"});
  EXPECT_EQ(r.exitStatus, 74);
  if (c.beginningOnly) {
    EXPECT_EQ(r.err.substr(0, WithFolder(c.err, out).size()), WithFolder(c.err, out));
    EXPECT_TRUE(r.err.ends_with(")\n")) << r.err;
  } else {
    EXPECT_EQ(r.err, WithFolder(c.err, out));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusableFolder, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrex
