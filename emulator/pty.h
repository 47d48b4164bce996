#pragma once
// The pseudo-terminal that stands in for the camera's serial line.

#include <string>

namespace tovrex::emulator {

class Pty {
 public:
  Pty() = default;
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // Opens a master/slave pair with the slave in raw mode. The emulator keeps a
  // slave descriptor of its own so that the line survives the host closing
  // and reopening it.
  bool Open(std::string& error);
  // Closes both sides: the host sees the line hang up.
  void Close();

  int Master() const { return master_; }
  const std::string& SlavePath() const { return slave_path_; }
  // Bytes written to the host that it has not read yet (-1 when unknown).
  int UnreadByHost() const;
  // A descriptor that becomes readable when a process closes the slave side
  // (-1 when the system cannot tell), and what to do then: the terminal is
  // no longer held for exclusive use, as a real device is not once its
  // program has gone, however it ended.
  int CloseWatch() const { return close_watch_; }
  void HostClosed();
  // The speed the host has set on its side of the line (0 when unknown).
  int HostBitsPerSecond() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  int close_watch_ = -1;
  std::string slave_path_;
};

// Points `link` at `target`, replacing an older symbolic link there but never
// any other file.
bool MakeDeviceLink(const std::string& target, const std::string& link, std::string& error);
void RemoveDeviceLink(const std::string& target, const std::string& link);

}  // namespace tovrex::emulator
