#pragma once
// The command line of camera-emulator (see README.md next to this file).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "faults.h"

namespace tovrex::emulator {

struct Options {
  std::string link;
  std::optional<int> pictures;
  std::vector<int> numbers;
  std::size_t picture_size = 20 * 1024;
  std::optional<int> directory_records;
  std::string store;
  std::string dump;
  int speed = 0;                          // 0: unpaced
  bool uart = false;                      // --uart: a byte at a time
  std::optional<int> fifo_trigger;        // --fifo 1|4|8|14: a 16550's receive FIFO
  std::optional<int> burst_bytes;         // --burst-bytes N: groups of N bytes
  std::optional<int> adapter_latency_ms;  // --adapter-latency MS
  int camera_speed = 0;                   // --camera-speed: 0 answers at any speed
  std::string log;
  std::string gap_log;  // --gap-log FILE: the host's time from each reply to its next request
  bool exit_on_disconnect = false;
  bool help = false;
  bool version = false;
  Faults faults;
};

// Nothing on a usage error, which `error` then describes.
std::optional<Options> ParseOptions(const std::vector<std::string>& arguments, std::string& error);

// The usage text, under the name the program was started by
// (camera-emulator in a build, tovrex-camera-emulator installed).
std::string UsageText(const std::string& program);

}  // namespace tovrex::emulator
