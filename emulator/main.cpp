// camera-emulator: plays the camera on a pseudo-terminal (see README.md).

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "camera.h"
#include "frame_log.h"
#include "line.h"
#include "options.h"
#include "picture.h"
#include "pty.h"
#include "serve.h"
#include "store.h"

namespace {

using namespace tovrex::emulator;

// Exit codes: 64 for bad options or a store that cannot be used, 73 for a file, dump or link that
// cannot be made, 71 for a terminal that cannot be opened or a lost line.
constexpr int kUsageError = 64;
constexpr int kCannotCreate = 73;
constexpr int kSystemError = 71;

// Written by the signal handler and read by the loops in Line, which hold a reference to it;
// volatile makes them load it afresh each time.
volatile sig_atomic_t stop_flag = 0;

void OnStopSignal(int) { stop_flag = 1; }

void InstallSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a pending poll returns at once
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  // Writing to a pipe whose reader has gone then fails with an error instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);
}

// Without --pictures the list stands as given, and may be empty. With both options the first N
// count: --pictures 2 --numbers 5,9,12 gives 5 and 9. With --pictures alone the numbers run from 1
// to N.
std::vector<int> PictureNumbers(const Options& options) {
  if (!options.pictures) return options.numbers;
  // The options make sure a list has at least as many numbers.
  if (!options.numbers.empty())
    return {options.numbers.begin(), options.numbers.begin() + *options.pictures};
  std::vector<int> numbers;
  for (int i = 0; i < *options.pictures; ++i) numbers.push_back(i + 1);
  return numbers;
}

// Cuts or fills the list to the number of records asked for, so the directory can differ from what
// the store holds.
std::vector<int> DirectoryNumbers(const Options& options, std::vector<int> numbers) {
  if (!options.directory_records) return numbers;
  const auto wanted = static_cast<std::size_t>(*options.directory_records);
  if (numbers.size() > wanted) numbers.resize(wanted);
  // The filling starts at 1 whatever is already listed, so numbers can repeat: 5, 9 filled to four
  // records gives 5, 9, 1, 2. After 255 it goes on with 0.
  for (int next = 1; numbers.size() < wanted; ++next) numbers.push_back(next % 256);
  return numbers;
}

bool Dump(const PictureStore& store, const std::string& folder, const char* name) {
  // The result is not looked at: the folder may exist already, and one that could not be made
  // shows when the first picture is written.
  mkdir(folder.c_str(), 0777);
  for (int number : store.Numbers()) {
    const auto bytes = store.Load(number);
    if (!bytes) continue;
    const std::string path = (std::filesystem::path(folder) / CameraFileName(number)).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes->data()),
              static_cast<std::streamsize>(bytes->size()));
    out.close();
    // Checked after the close, because buffered bytes may reach the file only then; a failed open
    // is caught here too.
    if (!out) {
      std::fprintf(stderr, "%s: cannot write %s\n", name, path.c_str());
      return false;
    }
  }
  return true;
}

// The name the program was started by, for its messages.
std::string ProgramName(const char* argv0) {
  const std::string path = argv0 != nullptr && *argv0 != '\0' ? argv0 : "camera-emulator";
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
  const char* const name = program.c_str();
  std::string error;
  const auto options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  // Bad options send the usage to stderr with an error code; asked for with --help, it goes to
  // stdout and counts as success.
  if (!options) {
    std::fprintf(stderr, "%s: %s\n%s", name, error.c_str(), UsageText(program).c_str());
    return kUsageError;
  }
  if (options->help) {
    std::fputs(UsageText(program).c_str(), stdout);
    return 0;
  }
  if (options->version) {
    std::printf("%s %s\n", name, TOVREX_VERSION);
    return 0;
  }

  std::unique_ptr<PictureStore> store;
  if (!options->store.empty()) {
    store = MakeFolderStore(options->store, error);
    if (!store) {
      std::fprintf(stderr, "%s: %s\n", name, error.c_str());
      return kUsageError;
    }
  } else {
    const std::vector<int> numbers = PictureNumbers(*options);
    // Builds the first picture as a trial, so that a size too small for it is reported before
    // anything is served. With no pictures there is nothing to try.
    if (!numbers.empty() && !GenerateCameraFile(numbers.front(), options->picture_size)) {
      std::fprintf(stderr, "%s: --picture-size must be at least %zu\n", name, SmallestCameraFile());
      return kUsageError;
    }
    store = MakeGeneratedStore(numbers, options->picture_size);
  }
  Bytes directory;
  // A directory that comes with the store is used as it is; --directory-records matters just for
  // one built here.
  if (auto own = store->Directory()) {
    directory = std::move(*own);
  } else {
    directory = BuildDirectoryFile(DirectoryNumbers(*options, store->Numbers()));
  }
  // Dumping does not end the program; it goes on to serve the same store.
  if (!options->dump.empty() && !Dump(*store, options->dump, name)) return kCannotCreate;

  FrameLog log;
  if (!options->log.empty() && !log.Open(options->log, error)) {
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return kCannotCreate;
  }
  Pty pty;
  if (!pty.Open(error)) {
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return kSystemError;
  }
  if (!options->link.empty() && !MakeDeviceLink(pty.SlavePath(), options->link, error)) {
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return kCannotCreate;
  }
  // The handlers are in place before the DEVICE line goes out, so whoever stops the emulator after
  // reading that line gets the orderly end below.
  InstallSignals();
  std::printf("DEVICE %s\n",
              options->link.empty() ? pty.SlavePath().c_str() : options->link.c_str());
  // Into a pipe or file stdout is buffered in full, and a script waiting for the path would not
  // see it while the emulator serves.
  std::fflush(stdout);

  // Bytes leave at the end of their slots: a quarter of a millisecond apart
  // at 38400 bit/s, closer than the usual slack of a timer.
  prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
  Camera camera(*store, std::move(directory), options->faults);
  Pacing pacing;
  pacing.bits_per_second = options->speed;
  // ParseOptions lets at most one of these four through, so their order does not matter; with none
  // the default, kBurst, stays.
  if (options->uart) pacing.delivery = Delivery::kUart;
  if (options->fifo_trigger) {
    pacing.delivery = Delivery::kFifo;
    pacing.group = static_cast<std::size_t>(*options->fifo_trigger);
  }
  if (options->burst_bytes) {
    pacing.delivery = Delivery::kBytes;
    pacing.group = static_cast<std::size_t>(*options->burst_bytes);
  }
  if (options->adapter_latency_ms) {
    pacing.delivery = Delivery::kAdapter;
    pacing.adapter_latency_ms = *options->adapter_latency_ms;
  }
  Line line(pty.Master(), pacing, options->faults.drop_after, stop_flag);
  // Line just borrows this file, so it is closed here, after Serve has returned.
  std::FILE* gaps = nullptr;
  if (!options->gap_log.empty()) {
    gaps = std::fopen(options->gap_log.c_str(), "w");
    if (gaps == nullptr) {
      std::fprintf(stderr, "camera-emulator: cannot write %s\n", options->gap_log.c_str());
      return kCannotCreate;
    }
    line.LogGaps(gaps);
  }
  // A host that ends without closing the port (killed) leaves the terminal
  // marked for exclusive use; a device whose host has gone is free again.
  line.Watch(pty.CloseWatch(), [&pty] { pty.HostClosed(); });
  const ServeEnd end =
      Serve(pty, line, camera, log, options->exit_on_disconnect, options->camera_speed, stop_flag);
  // The link goes first, while the terminal it leads to is still open.
  if (!options->link.empty()) RemoveDeviceLink(pty.SlavePath(), options->link);
  pty.Close();
  if (gaps != nullptr) std::fclose(gaps);
  if (end == ServeEnd::kLineLost) {
    std::fprintf(stderr, "%s: the line was lost\n", name);
    return kSystemError;
  }
  return 0;
}
