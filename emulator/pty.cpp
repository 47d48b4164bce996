/*
 * Opens a pseudo-terminal pair for the emulator and publishes a device path under a symbolic link.
 * The slave descriptor kept here also serves to ask how much the host has left unread and to lift
 * an exclusive hold. Descriptors are -1 while closed, and the queries then answer -1 or 0.
 */
#include "pty.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tovrex::emulator {

namespace {

// Reads errno, so it has to run before any clean-up call that may overwrite it.
std::string SystemError(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

Pty::~Pty() { Close(); }

bool Pty::Open(std::string& error) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) {
    error = SystemError("posix_openpt");
    return false;
  }
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
    error = SystemError("grantpt/unlockpt");
    Close();
    return false;
  }
  char name[256];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    error = SystemError("ptsname_r");
    Close();
    return false;
  }
  slave_path_ = name;
  slave_ = open(name, O_RDWR | O_NOCTTY);
  if (slave_ < 0) {
    error = SystemError("open slave");
    Close();
    return false;
  }
  // Without raw mode the terminal could echo replies back to the master as if the host had sent
  // them. The speed is only a starting value that the host may change.
  termios mode{};
  if (tcgetattr(slave_, &mode) == 0) {
    cfmakeraw(&mode);
    cfsetispeed(&mode, B38400);
    cfsetospeed(&mode, B38400);
    mode.c_cflag |= CLOCAL | CREAD;
    tcsetattr(slave_, TCSANOW, &mode);
  }
  close_watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (close_watch_ >= 0 &&
      inotify_add_watch(close_watch_, name, IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
    close(close_watch_);
    close_watch_ = -1;
  }
  const int flags = fcntl(master_, F_GETFL);
  fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  return true;
}

void Pty::HostClosed() {
  alignas(inotify_event) char events[4096];
  // Unread events would keep the descriptor readable. It is non-blocking, so the loop ends once
  // the queue is empty.
  while (close_watch_ >= 0 && read(close_watch_, events, sizeof events) > 0) {
  }
  // The emulator's own slave descriptor keeps the terminal alive, and with it an exclusive flag
  // the host left set, which could make the next open fail with EBUSY.
  if (slave_ >= 0) ioctl(slave_, TIOCNXCL);
}

void Pty::Close() {
  if (close_watch_ >= 0) close(close_watch_);
  close_watch_ = -1;
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
  slave_ = master_ = -1;
}

int Pty::UnreadByHost() const {
  int waiting = 0;
  if (slave_ < 0 || ioctl(slave_, FIONREAD, &waiting) != 0) return -1;
  return waiting;
}

int Pty::HostBitsPerSecond() const {
  termios mode{};
  // The master reports the settings of the slave, where the host sets them.
  if (master_ < 0 || tcgetattr(master_, &mode) != 0) return 0;
  switch (cfgetospeed(&mode)) {
    case B1200:
      return 1200;
    case B2400:
      return 2400;
    case B4800:
      return 4800;
    case B9600:
      return 9600;
    case B19200:
      return 19200;
    case B38400:
      return 38400;
    case B57600:
      return 57600;
    case B115200:
      return 115200;
    default:
      // Serve compares this with a camera speed other than 0, so an unlisted rate counts as a
      // mismatch.
      return 0;
  }
}

bool MakeDeviceLink(const std::string& target, const std::string& link, std::string& error) {
  struct stat info {};
  if (lstat(link.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
    error = link + " exists and is not a symbolic link";
    return false;
  }
  // Renaming a finished link over the old one swaps it in one step, so the path is not missing in
  // between. A leftover of the same name would make symlink fail, hence the unlink first.
  const std::string temporary = link + ".emulator-" + std::to_string(getpid());
  unlink(temporary.c_str());
  if (symlink(target.c_str(), temporary.c_str()) != 0 ||
      rename(temporary.c_str(), link.c_str()) != 0) {
    error = SystemError(("link " + link).c_str());
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

void RemoveDeviceLink(const std::string& target, const std::string& link) {
  char points_to[4096];
  // readlink adds no terminator, so one byte is held back for it.
  const ssize_t length = readlink(link.c_str(), points_to, sizeof points_to - 1);
  if (length < 0) return;
  points_to[length] = '\0';
  if (target == points_to) unlink(link.c_str());
}

}  // namespace tovrex::emulator
