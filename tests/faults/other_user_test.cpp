// Another user who may write into a shared output folder (but not read the
// copying user's files) plants DSCINDEX.htm or DSCINDEX.old as a link, or a
// well-formed DSCINDEX.jnl. The copy never puts the content of a file it
// should not read into the folder's index page: a link is followed only to a
// file inside the folder that belongs to the user running the copy;
// otherwise the index is not used, which the copy says, ending with 73. A
// journal is followed only when it is the user's own, checked under the
// user's key: a planted one never adds an entry of its choosing.
//
// The other user is a process of the test with another user id (no account
// is needed for that); the copy runs as the test's user. Without the right
// to change ids (not the superuser) the test is skipped.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "faults/earlier_copies.h"
#include "faults/fault_disk.h"
#include "photoindex/index_lines.h"
#include "pictures/picture_journal.h"
#include "platform/file_safety.h"
#include "platform/journal_key.h"
#include "support/cli_process.h"
#include "support/emulator_process.h"
#include "support/temp_folder.h"

namespace tovrex::faults {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOther = 54321;
const std::string kSecret = "<BODY>\r\nthe copying user's secret line\r\n";
const std::string kPlantedText = "PLANTED BY ANOTHER USER";

// Runs `what` in a child process as the other user; true when it succeeded.
bool AsOtherUser(const std::function<bool()>& what) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kOther, kOther, kOther) != 0 ||
        ::setresuid(kOther, kOther, kOther) != 0) {
      ::_exit(2);
    }
    ::_exit(what() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

enum class Plant {
  IndexLinkOut,          // DSCINDEX.htm -> a file of the copying user outside the folder
  OldLinkOut,            // DSCINDEX.old -> the same, DSCINDEX.htm gone
  IndexLinkToOthers,     // DSCINDEX.htm -> the other user's file inside the folder
  IndexLinkToOwnInside,  // DSCINDEX.htm -> the copying user's file inside the folder: used
  EarlierJournal,        // DSCINDEX.jnl in the unchecked form of earlier versions
  JournalOfAnotherKey,   // DSCINDEX.jnl checked under a key that is not the user's
};

struct OtherUserCase {
  const char* name;
  Plant plant;
  friend void PrintTo(const OtherUserCase& c, std::ostream* out) { *out << c.name; }
};

const OtherUserCase kCases[] = {
    {"index_link_out", Plant::IndexLinkOut},
    {"old_link_out", Plant::OldLinkOut},
    {"index_link_to_others_file", Plant::IndexLinkToOthers},
    {"index_link_to_own_file_inside", Plant::IndexLinkToOwnInside},
    {"earlier_journal", Plant::EarlierJournal},
    {"journal_of_another_key", Plant::JournalOfAnotherKey},
};

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    text.push_back(kDigits[static_cast<unsigned char>(c) >> 4]);
    text.push_back(kDigits[static_cast<unsigned char>(c) & 15]);
  }
  return text;
}

// The lines of a journal that names `picture` with the planted text.
std::string JournalLines(const std::string& folder, const std::string& picture) {
  FileIdentity id;
  EXPECT_TRUE(IdentityOf(folder + "/" + picture, id));
  std::string info = "97/05/23(14:07:41) STD " + kPlantedText;
  info.resize(94, ' ');
  return "picture " + picture + "\r\nfile " + std::to_string(id.device) + " " +
         std::to_string(id.inode) + " " + std::to_string(id.size) + " " +
         std::to_string(id.modified) + "\r\ninfo " + Hex(info) + "\r\n";
}

class OtherUser : public ::testing::TestWithParam<OtherUserCase> {};

TEST_P(OtherUser, NeverPutsWhatItShouldNotReadIntoTheIndex) {
  if (::geteuid() != 0) GTEST_SKIP() << "changing to another user needs the superuser";
  FaultDisk disk(DiskKind::Plain, 0);
  if (!disk.Ready()) GTEST_SKIP() << disk.Reason();
  const std::string folder = disk.Path();
  EarlierCopies earlier(folder, 500);
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0) << "a folder others may write to";
  if (!AsOtherUser([] { return true; })) GTEST_SKIP() << "the system refused the other user id";
  testing::TempFolder mine;  // the copying user's own files, elsewhere
  const std::string secret = mine / "notes.htm";
  WriteWholeFile(secret, kSecret);
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  testing::TempFolder config;  // the copying user's configuration folder
  const std::string index = folder + "/" + kIndexPageName;
  const std::string old = folder + "/" + kIndexOldName;
  const std::string journal = folder + "/" + kJournalName;

  const Plant plant = GetParam().plant;
  bool refused = true;
  switch (plant) {
    case Plant::IndexLinkOut:
      ASSERT_TRUE(AsOtherUser([&] {
        return ::unlink(index.c_str()) == 0 && ::symlink(secret.c_str(), index.c_str()) == 0;
      }));
      break;
    case Plant::OldLinkOut:
      ASSERT_TRUE(AsOtherUser([&] {
        return ::unlink(index.c_str()) == 0 && ::symlink(secret.c_str(), old.c_str()) == 0;
      }));
      break;
    case Plant::IndexLinkToOthers:
      ASSERT_TRUE(AsOtherUser([&] {
        const std::string theirs = folder + "/theirs.txt";
        WriteWholeFile(theirs, kSecret);
        return ::unlink(index.c_str()) == 0 && ::symlink(theirs.c_str(), index.c_str()) == 0;
      }));
      break;
    case Plant::IndexLinkToOwnInside: {
      refused = false;
      const std::string own = folder + "/own.htm";
      fs::rename(index, own);
      ASSERT_TRUE(AsOtherUser([&] { return ::symlink(own.c_str(), index.c_str()) == 0; }));
      break;
    }
    case Plant::EarlierJournal:
      ASSERT_TRUE(AsOtherUser([&] {
        WriteWholeFile(journal,
                       "TOVREX picture journal 1\r\n" + JournalLines(folder, "7000000.jpg"));
        return true;
      }));
      refused = false;
      break;
    case Plant::JournalOfAnotherKey:
      ASSERT_TRUE(AsOtherUser([&] {
        const std::string text =
            "TOVREX picture journal 2\r\n" + JournalLines(folder, "7000000.jpg");
        WriteWholeFile(journal, text + "check " + KeyedCheck(std::string(64, '7'), text) + "\r\n");
        return ::chmod(journal.c_str(), 0600) == 0;
      }));
      refused = false;
      break;
  }

  EmulatorProcess camera({"--pictures", "1", "--picture-size", "3000"});
  testing::CliRunOptions options;
  options.environment = {{"XDG_CONFIG_HOME", config.String()}};
  const testing::CliResult r = testing::RunCliWith(
      {"copy", "--device", camera.Device(), "--out", folder, "--all", "--html", "--quiet"},
      options);
  SCOPED_TRACE(r.out + r.err);
  // Nothing of a file that was not to be read is anywhere in the folder.
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (fs::is_symlink(e.path()) || !fs::is_regular_file(e.path())) continue;
    if (e.path().filename() == "theirs.txt") continue;
    EXPECT_EQ(ReadWholeFile(e.path()).find("secret line"), std::string::npos)
        << "the secret was copied into " << e.path();
    EXPECT_EQ(ReadWholeFile(e.path()).find(kPlantedText), std::string::npos)
        << "a planted journal's text is in " << e.path();
  }
  EXPECT_EQ(ReadWholeFile(secret), kSecret);
  if (refused) {
    EXPECT_EQ(r.exitStatus, 73);
    EXPECT_NE(r.err.find("The index page is a link to a file outside the output folder or to a "
                         "file of another user, so it was not used"),
              std::string::npos);
    EXPECT_TRUE(fs::is_symlink(index)) << "the planted link is left as the page";
    EXPECT_FALSE(fs::exists(old)) << "and nothing beside it";
  } else {
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err, "");
    // The page it leads to got the run's entry and separator.
    const std::string page = ReadWholeFile(index);
    EXPECT_NE(page.find("<P ALIGN=\"CENTER\"><HR></P><!-- Copy Date="), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OtherUser, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrex::faults
