#include "platform/low_latency.h"

#ifdef __linux__
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace tovrex {
namespace {

#ifdef __linux__
// The driver's flag is unsigned, the field that holds it an int.
constexpr int kLowLatencyFlag = static_cast<int>(ASYNC_LOW_LATENCY);
#endif

class SystemControl final : public LowLatencyControl {
 public:
  std::optional<bool> Get(int fd) override {
#ifdef __linux__
    serial_struct info{};
    if (fd < 0 || ::ioctl(fd, TIOCGSERIAL, &info) != 0) return std::nullopt;
    return (info.flags & kLowLatencyFlag) != 0;
#else
    (void)fd;
    return std::nullopt;
#endif
  }

  bool Set(int fd, bool on) override {
#ifdef __linux__
    // The driver takes the whole structure back; only the one flag changes.
    serial_struct info{};
    if (fd < 0 || ::ioctl(fd, TIOCGSERIAL, &info) != 0) return false;
    if (on) {
      info.flags |= kLowLatencyFlag;
    } else {
      info.flags &= ~kLowLatencyFlag;
    }
    return ::ioctl(fd, TIOCSSERIAL, &info) == 0;
#else
    (void)fd;
    (void)on;
    return false;
#endif
  }
};

}  // namespace

LowLatencyControl& SystemLowLatencyControl() {
  static SystemControl control;
  return control;
}

}  // namespace tovrex
