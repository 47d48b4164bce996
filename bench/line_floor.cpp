/*
 * Replays the frames of an emulator log with a host that does no other work, and times it. The log
 * text becomes a list of exchanges, a request and the number of reply bytes that answered it,
 * which are then played in turn over the device of a newly started emulator. A request is written
 * whole before its reply is awaited, and the next goes out only once that many bytes have arrived.
 * Replies are counted, not compared.
 */
#include "line_floor.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <sstream>

#include "support/emulator_process.h"

namespace tovrex::bench {
namespace {

struct Exchange {
  std::vector<std::uint8_t> request;
  std::size_t replyBytes = 0;
};

std::vector<std::uint8_t> HexBytes(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  std::istringstream in(text);
  for (std::string item; in >> item;) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(item, nullptr, 16)));
  }
  return bytes;
}

// A reply logged over several "C> " lines adds up under the last request: "H> 02", "C> 06", "C> 10
// 03" gives one request byte and three reply bytes. Reply lines before the first request are
// dropped.
std::vector<Exchange> ExchangesOf(const std::string& log) {
  std::vector<Exchange> exchanges;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("H> ", 0) == 0) {
      exchanges.push_back({HexBytes(line.substr(3)), 0});
    } else if (line.rfind("C> ", 0) == 0 && !exchanges.empty()) {
      exchanges.back().replyBytes += HexBytes(line.substr(3)).size();
    }
  }
  return exchanges;
}

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

speed_t SpeedOf(int bitsPerSecond) {
  switch (bitsPerSecond) {
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    default:
      return B38400;
  }
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else {
      // When write takes nothing, wait up to a second for room, then go on from the first unsent
      // byte.
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 1000) <= 0) return false;
    }
  }
  return true;
}

bool ReadCount(int fd, std::size_t count) {
  std::uint8_t buffer[4096];
  std::size_t got = 0;
  while (got < count) {
    pollfd p{fd, POLLIN, 0};
    // The five seconds bound a single wait, not the whole reply: they start again after every
    // read.
    if (::poll(&p, 1, 5000) <= 0) return false;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) got += static_cast<std::size_t>(n);
    if (n == 0) return false;
  }
  return true;
}

}  // namespace

long LineBytes(const std::string& log) {
  long bytes = 0;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("H> ", 0) == 0 || line.rfind("C> ", 0) == 0) {
      bytes += static_cast<long>(line.size() - 3 + 1) / 3;
    }
  }
  return bytes;
}

LineFloor MeasureLineFloor(const std::string& log, const std::vector<std::string>& emulatorArguments,
                           int bitsPerSecond) {
  LineFloor floor;
  const std::vector<Exchange> exchanges = ExchangesOf(log);
  if (exchanges.empty() || bitsPerSecond <= 0) return floor;
  EmulatorProcess emulator(emulatorArguments);
  // Without blocking, a read or write returns at once and the time limits of the polls hold.
  const int fd = ::open(emulator.Device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return floor;
  // Raw mode keeps the terminal driver from echoing, translating or holding back the binary frames
  // until a newline.
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::cfsetspeed(&t, SpeedOf(bitsPerSecond));
  ::tcsetattr(fd, TCSANOW, &t);

  bool ok = true;
  long bytes = 0;
  const double start = Now();
  for (const Exchange& e : exchanges) {
    ok = WriteAll(fd, e.request) && ReadCount(fd, e.replyBytes);
    // The bytes of a failed exchange are not counted, though wall includes the time spent on it.
    if (!ok) break;
    bytes += static_cast<long>(e.request.size() + e.replyBytes);
  }
  floor.wall = Now() - start;
  ::close(fd);
  floor.lineSeconds = static_cast<double>(bytes) * 10 / bitsPerSecond;
  floor.ok = ok;
  return floor;
}

}  // namespace tovrex::bench
