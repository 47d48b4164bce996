/*
 * Runs the real program as a child process and drives it from one poll loop that collects both its
 * outputs and looks for the moment of the fault. When the moment comes, the child is stopped, the
 * caller's strike runs, and the child is continued unless the strike killed it. The loop goes on
 * until both pipes end or the time is up, and the child is reaped after that. Frames are recounted
 * over the camera's whole log at each turn, while folder changes are used up by reading them and
 * so are added together.
 */
#include "faults/cli_under_fault.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/bytes.h"
#include "photoindex/index_lines.h"

namespace tovrex::faults {
namespace {

using Clock = std::chrono::steady_clock;

// No case takes nearly this long; a program that does is stuck.
constexpr auto kLongestRun = std::chrono::seconds(120);

// Follows the shell's convention: an exit with 75 gives 75, a death by SIGKILL (9) gives 137. A
// status that tells of neither, such as a stop, gives -1.
int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

// Gives a total over the whole log, so the caller assigns it and does not add it. The spaces
// around the frame keep a match on byte boundaries. An entry counts once, however often it holds
// the bytes.
int CountFrames(const EmulatorProcess& camera, const std::string& frame) {
  int count = 0;
  for (const std::string& f : camera.HostFrames()) {
    if (f.find(" " + frame + " ") != std::string::npos) ++count;
  }
  return count;
}

// New DSCINDEX.new files reported by the watch since the last look (the new
// page is made under a temporary name and renamed to DSCINDEX.new).
int CountNewPages(int watch) {
  int count = 0;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(watch, buffer, sizeof buffer);
    // The watch does not block, so an empty queue makes read fail and ends the count. Events read
    // here are gone from the queue and cannot be counted twice.
    if (n <= 0) return count;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && std::strcmp(event->name, kIndexNewName) == 0) ++count;
      // Events differ in length: `len` is the size of the padded name behind the fixed part, and 0
      // when there is no name.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

// Changes of any kind reported by the watch since the last look.
int CountEvents(int watch) {
  int count = 0;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(watch, buffer, sizeof buffer);
    if (n <= 0) return count;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // The name does not matter here: a file made, written once and closed counts as three
      // changes.
      ++count;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

constexpr std::uint32_t kFolderChanges =
    IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE;

}  // namespace

bool StraceWorks() {
  return std::system("strace -o /dev/null -e trace=none true >/dev/null 2>&1") == 0;
}

// Options already set are kept in front, so "a=1" becomes "a=1:detect_leaks=0"; the later setting
// of a flag wins.
std::map<std::string, std::string> TracedEnvironment() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string options = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
  return {{"ASAN_OPTIONS", options + "detect_leaks=0"}};
}

std::string PicturePathHex(int number) {
  char path[64];
  std::snprintf(path, sizeof path, "/PIC_CAM/PIC00000/PSN00%03d.PMP", number);
  return HexText(BytesOf(path));
}

CliRun RunCliUnderFault(const std::vector<std::string>& arguments, const Moment& moment,
                        const EmulatorProcess* camera, const std::string& outputFolder,
                        const std::function<bool(int pid)>& strike) {
  CliRun run;
  if (moment.kind == Moment::Start) {
    // There is no child yet, so the strike gets -1 for the pid and its answer is not used.
    run.struck = true;
    strike(-1);
  }
  int watch = -1;
  if (moment.kind == Moment::IndexUpdate || moment.kind == Moment::FolderEvent) {
    const std::uint32_t mask =
        moment.kind == Moment::IndexUpdate ? IN_CREATE | IN_MOVED_TO : kFolderChanges;
    // The watch stands before the fork, so even the program's first change in the folder is seen.
    watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, outputFolder.c_str(), mask) < 0) {
      std::perror("inotify");
      return run;
    }
  }

  std::vector<std::string> words{TOVREX_CLI_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into `words`, which must not change from here until execv.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int out[2];
  int err[2];
  // Close-on-exec keeps the original pipe ends out of the program; the copies that dup2 makes stay
  // open. The parent must close its own write ends, or the end of the output would never be seen.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);

  // With None and Start this is false from the outset, and the loop only collects output.
  bool waiting = moment.kind == Moment::HostFrame || moment.kind == Moment::IndexUpdate ||
                 moment.kind == Moment::FolderEvent;
  int seen = 0;
  bool outOpen = true;
  bool errOpen = true;
  const auto deadline = Clock::now() + kLongestRun;
  while (outOpen || errOpen) {
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {watch, POLLIN, 0}};
    // A frame is looked for often: the program must still be waiting for its reply.
    ::poll(fds, watch >= 0 ? 3 : 2, waiting && moment.kind == Moment::HostFrame ? 1 : 50);
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(n));
      } else {
        (i == 0 ? outOpen : errOpen) = false;
      }
    }
    if (waiting) {
      if (moment.kind == Moment::HostFrame && camera != nullptr) {
        seen = CountFrames(*camera, moment.frame);
      } else if (moment.kind == Moment::FolderEvent) {
        seen += CountEvents(watch);
        run.folderEvents = seen;
      } else if (watch >= 0) {
        seen += CountNewPages(watch);
      }
      // Several events can arrive between two looks, so the count may pass the wanted number
      // without equalling it.
      if (seen >= moment.occurrence) {
        waiting = false;
        run.struck = true;
        ::kill(pid, SIGSTOP);
        int status = 0;
        // WUNTRACED reports a stop as well as an end. If the child ended first, this call reaps
        // it, and the status must be taken here.
        if (::waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status)) {
          run.stoppedAlive = true;
          if (!strike(pid)) ::kill(pid, SIGCONT);
        } else {
          run.status = StatusOf(status);  // it had ended already
        }
      }
    }
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      run.err += "\n[the program did not end and was killed]\n";
      break;
    }
  }
  ::close(out[0]);
  ::close(err[0]);
  // Changes made after the last look still count, so a run that ended before its moment reports
  // its full number.
  if (moment.kind == Moment::FolderEvent && waiting) run.folderEvents = seen + CountEvents(watch);
  if (watch >= 0) ::close(watch);
  int status = 0;
  // Fails when the child was reaped above, which leaves the status found there in place.
  if (::waitpid(pid, &status, 0) == pid) run.status = StatusOf(status);
  return run;
}

}  // namespace tovrex::faults
