#pragma once
// The options that the line benchmarks share: the rates, the pictures, the
// runs, the HTML index and how the emulator hands the line's bytes over.
//
//   [--rates 9600,19200,38400] [--size BYTES] [--pictures N] [--runs N] [--html]
//   [--line KIND[,KIND...]] [--adapter-latency MS]
//
// KIND: uart (a byte at a time), fifo4, fifo8, fifo14 (a 16550's receive FIFO
// and its four-character time-out), burst32 (groups of 32 bytes), burst (what
// came due each millisecond), usb1, usb16 (USB packets with a latency timer
// of 1 or 16 ms), or all of these but burst.

#include <string>
#include <vector>

namespace tovrex::bench {

// One way of handing the line's bytes over.
struct LineKind {
  std::string name;               // "fifo14"
  std::vector<std::string> args;  // the emulator's options: {"--fifo", "14"}
};

// The kind of `name` ("usb16", "fifo8"; "adapter" is usb16); false for none.
bool LineKindOf(const std::string& name, LineKind& kind);
// Every kind the goals speak of.
std::vector<LineKind> EveryLineKind();

struct LineOptions {
  std::vector<int> rates;
  long size = 51200;
  int pictures = 1;
  int runs = 1;
  bool html = false;
  std::vector<LineKind> kinds;

  // The first kind: for benchmarks that run one.
  const LineKind& Kind() const { return kinds.front(); }
};

// `defaults` gives the rates and the kinds; the arguments may change them.
LineOptions ParseLineOptions(int argc, char** argv, LineOptions defaults);

}  // namespace tovrex::bench
