/*
 * Starts the emulator with its stdout on a pipe, takes the device path from the first line printed
 * there, and from then on follows the child only through its log file and its process id. The
 * frame queries and timed waits go through one incremental log reader, whose offset, partial line
 * and finished lines are mutable so that const methods can advance them. Running, WaitForExit and
 * Stop share Reap, which collects the child and stores its exit status for later calls.
 */
#include "support/emulator_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tovrex {

namespace {

using Clock = std::chrono::steady_clock;

// Creates the file as well as naming it, so the name is already taken when the emulator opens it.
// An unset or empty TMPDIR falls back to /tmp.
std::string TemporaryLogPath() {
  const char* folder = std::getenv("TMPDIR");
  std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                        "/tovrex-emulator-XXXXXX.log";
  // mkstemps overwrites the six X's in place, so it needs a writable, null-terminated copy. Its 4
  // is the length of ".log", the suffix to leave alone.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemps(name.data(), 4);
  if (fd < 0)
    throw std::runtime_error("EmulatorProcess: cannot create a log file: " +
                             std::string(std::strerror(errno)));
  close(fd);
  return name.data();
}

// Follows the shell's convention: exit code 3 stays 3, while an end by SIGTERM (15) becomes 128 +
// 15 = 143.
int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

}  // namespace

EmulatorProcess::EmulatorProcess(std::vector<std::string> arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // Both spellings of the option count, and the last one given wins. A log named by the caller
    // leaves own_log_ false, so it is not deleted afterwards.
    if (arguments[i] == "--log" && i + 1 < arguments.size()) log_path_ = arguments[i + 1];
    if (arguments[i].rfind("--log=", 0) == 0) log_path_ = arguments[i].substr(6);
  }
  if (log_path_.empty()) {
    log_path_ = TemporaryLogPath();
    own_log_ = true;
    arguments.push_back("--log");
    arguments.push_back(log_path_);
  }

  // argv points into the strings of words, so words must not change once the pointers are taken.
  // Both are built before the fork because allocating memory in the child is not
  // async-signal-safe.
  std::vector<std::string> words;
  words.push_back(TOVREX_EMULATOR_PATH);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int out[2];
  // Close-on-exec keeps both pipe ends out of the emulator; the copy that dup2 makes on stdout
  // does not inherit the flag and survives execv.
  if (pipe2(out, O_CLOEXEC) != 0)
    throw std::runtime_error("EmulatorProcess: pipe: " + std::string(std::strerror(errno)));
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) {
    close(out[0]);
    close(out[1]);
    throw std::runtime_error("EmulatorProcess: fork: " + std::string(std::strerror(errno)));
  }
  if (pid_ == 0) {
    // Only async-signal-safe calls from here on.
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // no emulator outlives a crashed test
    // If the parent died before prctl took effect, no death signal would ever come. The changed
    // parent id reveals that case.
    if (getppid() != parent) _exit(127);
    dup2(out[1], STDOUT_FILENO);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, STDIN_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // While the parent kept its own write end open, read could not report end of file after the
  // child's exit, and the loop would run to its deadline.
  close(out[1]);

  // Read the DEVICE line.
  std::string text;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (text.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd entry{out[0], POLLIN, 0};
    // Waiting in slices of 100 ms lets the loop look at the deadline again even when the emulator
    // prints nothing.
    if (poll(&entry, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      // End of file or a real read error; only an interrupted read is tried again.
      break;
    }
  }
  close(out[0]);
  const std::string line = text.substr(0, text.find('\n'));
  if (line.rfind("DEVICE ", 0) != 0) {
    // The destructor does not run when a constructor throws, so the child and the temporary log
    // are cleaned up here. Stop comes first because it also fills in the exit status for the
    // message.
    Stop();
    if (own_log_) unlink(log_path_.c_str());
    std::ostringstream message;
    message << "EmulatorProcess: " << TOVREX_EMULATOR_PATH << " printed no device line";
    if (exit_status_) message << " (exit status " << *exit_status_ << ")";
    throw std::runtime_error(message.str());
  }
  device_ = line.substr(7);
}

EmulatorProcess::~EmulatorProcess() {
  Stop();
  if (own_log_) unlink(log_path_.c_str());
}

std::string EmulatorProcess::LogText() const {
  std::ifstream in(log_path_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads only the bytes between log_offset_ and the present size. If "H> C0 8" is there at one call
// and "5\n" arrives by the next, the first call keeps the piece in log_partial_ and the second
// adds the whole line to log_lines_.
void EmulatorProcess::CatchUp() const {
  std::ifstream in(log_path_, std::ios::binary);
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0));
  if (size < log_offset_) {  // the file was started again: read it anew
    log_offset_ = 0;
    log_partial_.clear();
    log_lines_.clear();
  }
  if (size == log_offset_) return;
  std::string fresh(size - log_offset_, '\0');
  in.seekg(static_cast<std::streamoff>(log_offset_));
  in.read(fresh.data(), static_cast<std::streamsize>(fresh.size()));
  // Only the bytes really read may move the offset, so a short read is made up for at the next
  // call.
  fresh.resize(static_cast<std::size_t>(in.gcount()));
  log_offset_ += fresh.size();
  log_partial_ += fresh;
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = log_partial_.find('\n', from);
    if (end == std::string::npos) break;
    log_lines_.push_back(log_partial_.substr(from, end - from));
    from = end + 1;
  }
  log_partial_.erase(0, from);
}

std::vector<std::string> EmulatorProcess::LinesWith(const char* prefix) const {
  CatchUp();
  const std::size_t prefix_length = std::strlen(prefix);
  std::vector<std::string> lines;
  for (const auto& line : log_lines_)
    if (line.compare(0, prefix_length, prefix) == 0) lines.push_back(line.substr(prefix_length));
  return lines;
}

std::vector<std::string> EmulatorProcess::HostFrames() const { return LinesWith("H> "); }

std::vector<std::string> EmulatorProcess::CameraFrames() const { return LinesWith("C> "); }

std::vector<std::string> EmulatorProcess::MalformedFrames() const { return LinesWith("H! "); }

// Looks at the log before checking the time, so even a zero timeout succeeds when the lines are
// already there.
bool EmulatorProcess::WaitForLines(const char* prefix, std::size_t count,
                                   std::chrono::milliseconds timeout) const {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (LinesWith(prefix).size() >= count) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool EmulatorProcess::WaitForHostFrames(std::size_t count,
                                        std::chrono::milliseconds timeout) const {
  return WaitForLines("H> ", count, timeout);
}

bool EmulatorProcess::WaitForMalformedFrames(std::size_t count,
                                             std::chrono::milliseconds timeout) const {
  return WaitForLines("H! ", count, timeout);
}

// Returns true when there is no child left to wait for, false while it still runs. Setting pid_ to
// -1 makes later calls return at once, with exit_status_ kept.
bool EmulatorProcess::Reap(bool block) {
  if (pid_ <= 0) return true;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (done == pid_) {
    exit_status_ = StatusOf(status);
    pid_ = -1;
    return true;
  }
  // The child was already collected elsewhere, so its status is unknown and exit_status_ stays as
  // it was.
  if (done < 0 && errno == ECHILD) {
    pid_ = -1;
    return true;
  }
  return false;
}

bool EmulatorProcess::Running() { return !Reap(false); }

std::optional<int> EmulatorProcess::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!Reap(false)) {
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return exit_status_;
}

// Asks with SIGTERM first and allows five seconds; after that SIGKILL, which cannot be ignored,
// makes the blocking wait acceptable. Once the child has been collected, further calls just return
// the stored status.
std::optional<int> EmulatorProcess::Stop() {
  if (pid_ > 0 && !Reap(false)) {
    kill(pid_, SIGTERM);
    if (!WaitForExit(std::chrono::seconds(5))) {
      kill(pid_, SIGKILL);
      Reap(true);
    }
  }
  return exit_status_;
}

}  // namespace tovrex
