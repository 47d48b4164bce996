// The minimal reference host: plays the requests of a camera emulator's frame
// log against a camera emulator, each written the moment the reply before it
// has come whole, every reply read at once (it wakes for every arrival, reads
// what is there, and writes the next request as soon as the reply's last
// byte is in). It does nothing else: what it takes between a reply and the
// next request is the least any host can take on that line, on this machine.
//
//   minimal_host --device PATH --speed RATE --frames LOG
//
// Prints "wall SECONDS cpu SECONDS exchanges N bytes N" on success (exit 0).
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

std::vector<Exchange> ExchangesOf(const std::string& path) {
  std::vector<Exchange> exchanges;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("H> ", 0) == 0) {
      exchanges.push_back({HexBytes(line.substr(3)), 0});
    } else if (line.rfind("C> ", 0) == 0 && !exchanges.empty()) {
      exchanges.back().replyBytes += HexBytes(line.substr(3)).size();
    }
  }
  return exchanges;
}

double Now(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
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
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 1000) <= 0) return false;
    }
  }
  return true;
}

// Reads until `count` bytes have come, at once whenever any are there.
bool ReadCount(int fd, std::size_t count) {
  std::uint8_t buffer[4096];
  std::size_t got = 0;
  while (got < count) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return false;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) got += static_cast<std::size_t>(n);
    if (n == 0) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string device, frames;
  int speed = 38400;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--device") device = argv[i + 1];
    if (option == "--speed") speed = std::atoi(argv[i + 1]);
    if (option == "--frames") frames = argv[i + 1];
  }
  const std::vector<Exchange> exchanges = ExchangesOf(frames);
  if (device.empty() || exchanges.empty()) {
    std::fprintf(stderr, "usage: minimal_host --device PATH --speed RATE --frames LOG\n");
    return 64;
  }
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    std::perror(device.c_str());
    return 69;
  }
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  ::cfsetspeed(&t, SpeedOf(speed));
  ::tcsetattr(fd, TCSANOW, &t);

  long bytes = 0;
  const double cpu0 = Now(CLOCK_PROCESS_CPUTIME_ID);
  const double start = Now(CLOCK_MONOTONIC);
  for (const Exchange& e : exchanges) {
    if (!WriteAll(fd, e.request) || !ReadCount(fd, e.replyBytes)) {
      std::fprintf(stderr, "minimal_host: the line stopped\n");
      return 1;
    }
    bytes += static_cast<long>(e.request.size() + e.replyBytes);
  }
  const double wall = Now(CLOCK_MONOTONIC) - start;
  const double cpu = Now(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
  ::close(fd);
  std::printf("wall %.9f cpu %.9f exchanges %zu bytes %ld\n", wall, cpu, exchanges.size(), bytes);
  return 0;
}
