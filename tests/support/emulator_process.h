#pragma once
// Runs camera-emulator as a child process for a test: starts it with the given
// arguments, learns its device from the `DEVICE <path>` line and reads the
// frame log it writes into a temporary file.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tovrex {

class EmulatorProcess {
 public:
  // Starts TOVREX_EMULATOR_PATH with `arguments` (plus `--log` with a file of
  // its own, unless the arguments name one). The emulator is ended when the
  // thread that made this object ends. Throws std::runtime_error when the
  // emulator does not start or prints no device within a few seconds.
  explicit EmulatorProcess(std::vector<std::string> arguments = {});
  ~EmulatorProcess();  // terminates the emulator; removes the temporary log
  EmulatorProcess(const EmulatorProcess&) = delete;
  EmulatorProcess& operator=(const EmulatorProcess&) = delete;

  // The serial device to open (the pseudo-terminal's slave side or the link).
  const std::string& Device() const { return device_; }
  const std::string& LogPath() const { return log_path_; }
  pid_t Pid() const { return pid_; }

  // The whole log so far.
  std::string LogText() const;
  // Frames of one kind as hex lines without their prefix, e.g. "C0 85 7B C1".
  std::vector<std::string> HostFrames() const;       // "H> " lines
  std::vector<std::string> CameraFrames() const;     // "C> " lines
  std::vector<std::string> MalformedFrames() const;  // "H! " lines (bytes and reason)

  // Waits until at least `count` host frames were logged; false on time-out.
  bool WaitForHostFrames(std::size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Waits until at least `count` malformed host frames were logged.
  bool WaitForMalformedFrames(std::size_t count,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  // Whether the process is still running (false once it has ended by itself).
  bool Running();
  // Waits for the process to end by itself (e.g. --exit-on-disconnect); its
  // exit status, or nothing on time-out. A killing signal gives 128 + signal.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Terminates the emulator, which closes the line: the host sees it hang up.
  // Returns the exit status as WaitForExit does.
  std::optional<int> Stop();

 private:
  // Reads what the log gained since the last look; logs of big transfers run
  // to many megabytes, so they are not read again from the start each time.
  void CatchUp() const;
  std::vector<std::string> LinesWith(const char* prefix) const;
  bool WaitForLines(const char* prefix, std::size_t count, std::chrono::milliseconds timeout) const;
  bool Reap(bool block);

  pid_t pid_ = -1;
  std::optional<int> exit_status_;
  std::string device_;
  std::string log_path_;
  bool own_log_ = false;
  mutable std::size_t log_offset_ = 0;
  mutable std::string log_partial_;  // a line not yet complete
  mutable std::vector<std::string> log_lines_;
};

}  // namespace tovrex
