// A process updating the index page is killed at many moments of its
// updates. After every kill the next update succeeds, and the page holds
// every update that had been completed before, plus at most the one that was
// being written; the user's own text is never touched.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "photoindex/child_process.h"
#include "photoindex/index_lines.h"
#include "photoindex/index_page.h"
#include "photoindex/index_test_support.h"
#include "support/scripted_messages.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

using test::ChildRun;
using test::Exists;
using test::PictureInfo;
using test::ReadAll;
using test::RunChild;
using test::WriteAll;
using testing::ScriptedMessages;

const std::string kSeparatorStart = "<P ALIGN=\"CENTER\"><HR></P><!-- Copy Date=";

std::string PictureName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "E%06d.jpg", n);
  return name;
}

// A page with a head, a large block of the user's own text below the place
// of the insertions (larger than one copy buffer, so that a kill also lands
// between the reads and writes of one copy), and the end of the page.
struct StartingPage {
  std::string head;
  std::string own;
  std::string tail = "</BODY>\r\n</HTML>\r\n";

  StartingPage() {
    head = "<HTML>\r\n<HEAD>\r\n<TITLE>Trips</TITLE>\r\n</HEAD>\r\n";
    head += std::string(kBodyTagLine) + "\r\n";
    own = "\r\n";
    for (int i = 0; own.size() < (3u << 19); ++i) {
      own += "<P>Notes of mine, line " + std::to_string(i) + ": \x93\xfa\x96\x7b</P>\r\n";
    }
  }
  std::string Page() const { return head + own + tail; }
};

// The record of what has been done to the page, newest first: "e<n>" for an
// entry, "s" for a separator.
using Ops = std::vector<std::string>;

// Reads the page's insertions back as ops; fails the test on anything else.
Ops OpsOnPage(const std::string& page, const StartingPage& start) {
  Ops ops;
  const bool framed = page.size() >= start.head.size() + start.own.size() + start.tail.size() &&
                      page.compare(0, start.head.size(), start.head) == 0 &&
                      page.compare(page.size() - start.own.size() - start.tail.size(),
                                   std::string::npos, start.own + start.tail) == 0;
  EXPECT_TRUE(framed) << "the head, the user's text or the end of the page changed";
  if (!framed) return ops;
  const std::string middle = page.substr(
      start.head.size(), page.size() - start.head.size() - start.own.size() - start.tail.size());
  const std::vector<std::string> lines = test::CrLfLines(middle);
  EXPECT_TRUE(middle.empty() || middle.ends_with("\r\n"));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty() && i + 1 < lines.size() && lines[i + 1].rfind(kSeparatorStart, 0) == 0) {
      ops.push_back("s");
      ++i;
      continue;
    }
    const std::size_t at = line.find("<A HREF=\"E");
    if (line.rfind("<P>", 0) == 0 && at != std::string::npos) {
      const int n = std::stoi(line.substr(at + 10, 6));
      if (line == IndexEntryLine(PictureName(n), PictureInfo())) {
        ops.push_back("e" + std::to_string(n));
        continue;
      }
    }
    ADD_FAILURE() << "unexpected line " << i << ": " << line.substr(0, 200);
  }
  return ops;
}

class IndexCrash : public ::testing::Test {
 protected:
  void SetUp() override { WriteAll(folder / kIndexPageName, start.Page()); }

  // The next update after a kill, done here: it must succeed without a
  // message and leave nothing beside the page. Then the page must hold every
  // completed op, newest first, plus at most `inFlight` above them.
  void CheckAfterKill(const Ops& completedNow, const std::string& inFlight) {
    for (const std::string& op : completedNow) done.insert(done.begin(), op);
    const std::string marker = "e" + std::to_string(++nextMarker);
    ScriptedMessages messages;
    AddIndexEntry(folder.String(), PictureName(nextMarker), PictureInfo(), messages);
    EXPECT_TRUE(messages.Shown().empty()) << messages.Shown().front().text;
    EXPECT_FALSE(Exists(folder / kIndexOldName));
    EXPECT_FALSE(Exists(folder / kIndexNewName));

    Ops expected = done;
    expected.insert(expected.begin(), marker);
    Ops withInFlight = done;
    if (!inFlight.empty()) withInFlight.insert(withInFlight.begin(), inFlight);
    withInFlight.insert(withInFlight.begin(), marker);

    const Ops onPage = OpsOnPage(ReadAll(folder / kIndexPageName), start);
    if (!inFlight.empty() && onPage == withInFlight) {
      done = withInFlight;
      ++inFlightKept;
    } else {
      ASSERT_EQ(onPage, expected) << "after the kill with " << inFlight << " in flight";
      done = expected;
    }
  }

  // In memory where there is some: a kill does not care about the disk, and
  // many updates of a large page stay quick.
  testing::TempFolder folder{"index", testing::ScratchPlace::Memory};
  StartingPage start;
  Ops done;  // newest first
  int nextMarker = 900000;
  int inFlightKept = 0;
};

// The ops of one child run: entries with fresh numbers and one separator.
Ops NextOps(int& number, int entries) {
  Ops ops;
  for (int i = 0; i < entries; ++i) {
    ops.push_back("e" + std::to_string(++number));
    if (i == 1) ops.push_back("s");
  }
  return ops;
}

// The first op of `ops` not among `reported`, or "".
std::string FirstNotReported(const Ops& ops, const std::vector<std::string>& reported) {
  return reported.size() < ops.size() ? ops[reported.size()] : std::string();
}

// One system call of a run: its name and how many calls of that name the
// process had made up to and including it.
struct Moment {
  std::string call;
  int occurrence = 0;
};

// The file and descriptor system calls of a run as strace logged them.
std::vector<Moment> MomentsOf(const std::string& log) {
  std::vector<Moment> moments;
  std::map<std::string, int> seen;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    start = end + 1;
    const std::size_t blank = line.find(' ');
    if (blank != std::string::npos && std::isdigit(static_cast<unsigned char>(line[0]))) {
      line = line.substr(blank + 1);  // the process number in front
    }
    line.erase(0, line.find_first_not_of(' '));
    const std::size_t paren = line.find('(');
    if (paren == std::string::npos || paren == 0 || line[0] == '<') continue;
    const std::string call = line.substr(0, paren);
    moments.push_back({call, ++seen[call]});
  }
  return moments;
}

// The kills land right before each file and descriptor system call of a run
// (every step of every update: looks, renames, creations, each read and write
// of the copy, flushes, removals), one kill a run.
TEST_F(IndexCrash, KilledBeforeEverySystemCallOfItsUpdates) {
  if (!test::StraceWorks()) GTEST_SKIP() << "strace cannot trace processes here (no ptrace)";
  const std::string child = TOVREX_INDEX_CHILD_PATH;
  const std::string log = folder / "strace.log";  // removed with the folder

  // The calls of the child's start, before its first update, are no moments
  // of an update.
  const ChildRun idle = RunChild(
      {"strace", "-f", "-qq", "-o", log, "-e", "trace=%file,%desc", child, folder.String()});
  ASSERT_EQ(idle.exitCode, 0);
  const std::size_t startCalls = MomentsOf(ReadAll(log)).size();

  // A run without a kill shows the calls of its updates.
  int number = 0;
  const Ops first = NextOps(number, 5);
  std::vector<std::string> argv = {
      "strace", "-f", "-qq", "-o", log, "-e", "trace=%file,%desc", child, folder.String()};
  argv.insert(argv.end(), first.begin(), first.end());
  const ChildRun whole = RunChild(argv);
  ASSERT_EQ(whole.exitCode, 0);
  ASSERT_EQ(test::OutputLines(whole, "done "), first);
  CheckAfterKill(first, "");
  const std::vector<Moment> all = MomentsOf(ReadAll(log));
  ASSERT_GT(all.size(), startCalls);
  const std::vector<Moment> moments(all.begin() + static_cast<long>(startCalls), all.end());

  int kills = 0;
  for (const Moment& moment : moments) {
    const Ops ops = NextOps(number, 5);
    std::vector<std::string> run = {
        "strace",
        "-f",
        "-qq",
        "-o",
        "/dev/null",
        "-e",
        "trace=" + moment.call,
        "-e",
        "inject=" + moment.call + ":signal=KILL:when=" + std::to_string(moment.occurrence),
        child,
        folder.String()};
    run.insert(run.end(), ops.begin(), ops.end());
    const ChildRun killed = RunChild(run);
    ASSERT_TRUE(killed.started);
    ASSERT_EQ(killed.signal, SIGKILL) << "not killed before " << moment.call << " #"
                                      << moment.occurrence << ": " << killed.output;
    ++kills;
    const std::vector<std::string> reported = test::OutputLines(killed, "done ");
    EXPECT_TRUE(test::OutputLines(killed, "message ").empty()) << killed.output;
    ASSERT_LE(reported.size(), ops.size());
    CheckAfterKill(Ops(ops.begin(), ops.begin() + static_cast<long>(reported.size())),
                   FirstNotReported(ops, reported));
    if (HasFatalFailure()) return;
  }
  EXPECT_GE(kills, 100) << "too few moments to kill at";
  EXPECT_GT(inFlightKept, 0) << "no kill came after an update was in place";
  RecordProperty("kills", kills);
}

// Without strace: a child of this process updating the page over and over is
// killed after delays spread over the time one update takes.
TEST_F(IndexCrash, KilledAfterDelaysSpreadOverAnUpdate) {
  using Clock = std::chrono::steady_clock;
  // The time of one update of this page.
  ScriptedMessages messages;
  const auto before = Clock::now();
  constexpr int kTimed = 3;
  Ops timed;
  for (int i = 0; i < kTimed; ++i) {
    AddIndexEntry(folder.String(), PictureName(800000 + i), PictureInfo(), messages);
    timed.push_back("e" + std::to_string(800000 + i));
  }
  const auto update = (Clock::now() - before) / kTimed;
  ASSERT_TRUE(messages.Shown().empty());
  done.assign(timed.rbegin(), timed.rend());

  int number = 0;
  constexpr int kKills = 120;
  for (int kill = 0; kill < kKills; ++kill) {
    const Ops ops = NextOps(number, 4);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(pipeEnds[0]);
      ScriptedMessages childMessages;
      auto clock = test::ClockAt({1997, 3, 1, 14, 5, 9});
      const char ready = 'r';
      (void)!::write(pipeEnds[1], &ready, 1);
      for (const std::string& op : ops) {
        if (op == "s") {
          AddIndexSeparator(folder.String(), clock, childMessages);
        } else {
          AddIndexEntry(folder.String(), PictureName(std::stoi(op.substr(1))), PictureInfo(),
                        childMessages);
        }
        const char mark = childMessages.Shown().empty() ? 'd' : 'm';
        (void)!::write(pipeEnds[1], &mark, 1);
      }
      ::_exit(0);
    }
    ::close(pipeEnds[1]);
    char ready = 0;
    ASSERT_EQ(::read(pipeEnds[0], &ready, 1), 1);
    // Delays from nothing to twice an update, in 40 steps.
    const auto until = Clock::now() + update * (kill % 40) / 20;
    while (Clock::now() < until) {
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::string marks;
    char buffer[64];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) marks.append(buffer, n);
    ::close(pipeEnds[0]);
    ASSERT_EQ(marks.find('m'), std::string::npos) << "the child was shown a message";
    const std::size_t reported = std::min(marks.size(), ops.size());
    CheckAfterKill(Ops(ops.begin(), ops.begin() + static_cast<long>(reported)),
                   reported < ops.size() ? ops[reported] : std::string());
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace tovrex
